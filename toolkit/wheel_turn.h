// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keys.h"

/// How far a wheel or a touchpad turned, in notches, parts of one included:
/// positive right and down, negative left and up.
struct WheelTurn {
    double right { 0 };
    double down { 0 };

    /// One notch of a wheel button (4 to 7).
    static WheelTurn OfButton(int button)
    {
        switch (button) {
        case platform::Button::WheelUp:
            return { 0, -1 };
        case platform::Button::WheelDown:
            return { 0, 1 };
        case platform::Button::WheelLeft:
            return { -1, 0 };
        default:
            return { 1, 0 };
        }
    }
};
