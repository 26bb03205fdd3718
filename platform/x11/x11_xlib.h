// SPDX-License-Identifier: MIT
#pragma once

// Every X header the backend needs, included in one place. X.h defines event
// type macros that collide with platform::EventKind names, so they are kept
// as constants here and the macros are removed.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>

namespace platform::xlib {
inline constexpr int k_focus_in = FocusIn;
inline constexpr int k_focus_out = FocusOut;
inline constexpr int k_expose = Expose;
}

#undef FocusIn
#undef FocusOut
#undef Expose
