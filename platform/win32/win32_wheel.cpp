// SPDX-License-Identifier: MIT
#include "platform/win32/win32_wheel.h"

#include <windows.h>

namespace platform {

std::optional<ScrollAmount> WheelScroll(unsigned message, uintptr_t wparam)
{
    if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL)
        return std::nullopt;
    int delta = GET_WHEEL_DELTA_WPARAM(wparam);
    if (delta == 0)
        return std::nullopt;
    // A high-resolution wheel's quarter notch (a delta of 30) gives 0.25. A positive vertical
    // delta becomes a negative y, and a positive horizontal delta becomes a positive x.
    double notches = double(delta) / WHEEL_DELTA;
    if (message == WM_MOUSEWHEEL)
        return ScrollAmount { 0, -notches };
    return ScrollAmount { notches, 0 };
}

}
