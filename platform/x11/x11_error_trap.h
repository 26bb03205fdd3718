// SPDX-License-Identifier: MIT
#pragma once

#include "platform/x11/x11_xlib.h"

namespace platform {

// Catches the X errors caused by the requests made while it lives, instead of
// letting the connection's error handler report them. Used where a failure is
// an expected answer (a stale window id, an SHM segment the server can't map).
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(::Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    /// Waits for the server to handle the trapped requests; true if one failed.
    bool Failed();

private:
    ::Display* m_display;
    XErrorHandler m_previous;
};

}
