// SPDX-License-Identifier: MIT
#pragma once

#include "platform/x11/x11_xlib.h"

namespace platform {

// A direct-colour screen looks each channel of a pixel up in the window's colour
// map, which starts out black. This map, of the screen's default visual, holds an
// even ramp in every channel, so that a pixel means what it does on a true-colour
// screen and is written the same way. It goes with this object.
class X11RampColormap {
public:
    X11RampColormap(::Display* connection, int screen);
    ~X11RampColormap();
    X11RampColormap(const X11RampColormap&) = delete;
    X11RampColormap& operator=(const X11RampColormap&) = delete;

    ::Colormap Map() const { return m_map; }

private:
    ::Display* m_connection;
    ::Colormap m_map;
};

}
