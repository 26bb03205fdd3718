// SPDX-License-Identifier: MIT
#include "platform/x11/x11_atoms.h"

#include <iterator>

namespace platform {

// Interns every name in one XInternAtoms request instead of one round trip per atom, then stores
// each result in its X11Atoms member through a pointer to member.
X11Atoms InternAtoms(::Display* connection)
{
    // Pairs each atom name with the member that receives its value, so a new atom needs one field
    // in X11Atoms and one entry in this table.
    struct Entry {
        const char* name;
        Atom X11Atoms::*atom;
    };
    static constexpr Entry k_entries[] = {
        { "UTF8_STRING", &X11Atoms::utf8_string },
        { "WM_PROTOCOLS", &X11Atoms::wm_protocols },
        { "WM_DELETE_WINDOW", &X11Atoms::wm_delete_window },
        { "_NET_WM_PING", &X11Atoms::net_wm_ping },
        { "_NET_WM_PID", &X11Atoms::net_wm_pid },
        { "_NET_WM_NAME", &X11Atoms::net_wm_name },
        { "_NET_WM_ICON", &X11Atoms::net_wm_icon },
        { "_NET_WM_STATE", &X11Atoms::net_wm_state },
        { "_NET_WM_STATE_MAXIMIZED_VERT", &X11Atoms::net_wm_state_maximized_vert },
        { "_NET_WM_STATE_MAXIMIZED_HORZ", &X11Atoms::net_wm_state_maximized_horz },
        { "_NET_WM_STATE_MODAL", &X11Atoms::net_wm_state_modal },
        { "_NET_WM_WINDOW_TYPE", &X11Atoms::net_wm_window_type },
        { "_NET_WM_WINDOW_TYPE_NORMAL", &X11Atoms::net_wm_window_type_normal },
        { "_NET_WM_WINDOW_TYPE_DIALOG", &X11Atoms::net_wm_window_type_dialog },
        { "_NET_FRAME_EXTENTS", &X11Atoms::net_frame_extents },
        { "_NET_REQUEST_FRAME_EXTENTS", &X11Atoms::net_request_frame_extents },
        { "_NET_SUPPORTING_WM_CHECK", &X11Atoms::net_supporting_wm_check },
        { "_NET_ACTIVE_WINDOW", &X11Atoms::net_active_window },
        { "_NET_WORKAREA", &X11Atoms::net_workarea },
        { "_NET_CURRENT_DESKTOP", &X11Atoms::net_current_desktop },
        { "_MOTIF_WM_HINTS", &X11Atoms::motif_wm_hints },
        { "AT_SPI_BUS", &X11Atoms::at_spi_bus },
    };
    constexpr int k_count = int(std::size(k_entries));
    // The const_cast only adapts the string literals to Xlib's non-const char** parameter.
    char* names[k_count];
    for (int i = 0; i < k_count; ++i)
        names[i] = const_cast<char*>(k_entries[i].name);
    Atom values[k_count];
    // only_if_exists is False, so names the server does not know yet are created rather than given
    // back as None.
    XInternAtoms(connection, names, k_count, False, values);
    // Value-initialised, so a member left without a table entry reads as zero (None).
    X11Atoms atoms {};
    // values[i] belongs to k_entries[i] because both arrays follow the table's order.
    for (int i = 0; i < k_count; ++i)
        atoms.*k_entries[i].atom = values[i];
    return atoms;
}

}
