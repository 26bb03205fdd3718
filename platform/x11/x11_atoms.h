// SPDX-License-Identifier: MIT
#pragma once

#include "platform/x11/x11_xlib.h"

namespace platform {

// Server-assigned atom values for the property, protocol and window-state names the backend uses,
// all filled in together by InternAtoms; they belong to the server of the connection that interned
// them.
struct X11Atoms {
    Atom utf8_string;
    Atom wm_protocols;
    Atom wm_delete_window;
    Atom net_wm_ping;
    Atom net_wm_pid;
    Atom net_wm_name;
    Atom net_wm_icon;
    Atom net_wm_state;
    Atom net_wm_state_maximized_vert;
    Atom net_wm_state_maximized_horz;
    Atom net_wm_state_modal;
    Atom net_wm_window_type;
    Atom net_wm_window_type_normal;
    Atom net_wm_window_type_dialog;
    Atom net_frame_extents;
    Atom net_request_frame_extents;
    Atom net_supporting_wm_check;
    Atom net_active_window;
    Atom net_workarea;
    Atom net_current_desktop;
    Atom motif_wm_hints;
    Atom at_spi_bus;
};

/// Every atom the backend speaks, in one round trip.
X11Atoms InternAtoms(::Display* connection);

}
