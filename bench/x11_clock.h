// SPDX-License-Identifier: MIT
#pragma once

// What the drivers that time programs on an X server share: their clock, and a handler that
// keeps an X error about a window already gone from ending them.

#include <X11/Xlib.h>

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

}
