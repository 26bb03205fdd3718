// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// Key codes are X keysym values, so the X11 backend passes them through unchanged
// and the headless backend speaks the same numbers.
namespace Key {
    inline constexpr uint32_t Space = 0x0020;
    inline constexpr uint32_t Tab = 0xff09;
    inline constexpr uint32_t Return = 0xff0d;
    inline constexpr uint32_t Escape = 0xff1b;
    inline constexpr uint32_t Home = 0xff50;
    inline constexpr uint32_t Left = 0xff51;
    inline constexpr uint32_t Up = 0xff52;
    inline constexpr uint32_t Right = 0xff53;
    inline constexpr uint32_t Down = 0xff54;
    inline constexpr uint32_t PageUp = 0xff55;
    inline constexpr uint32_t PageDown = 0xff56;
    inline constexpr uint32_t End = 0xff57;
    inline constexpr uint32_t KeypadEnter = 0xff8d;
    inline constexpr uint32_t KeypadHome = 0xff95;
    inline constexpr uint32_t KeypadLeft = 0xff96;
    inline constexpr uint32_t KeypadUp = 0xff97;
    inline constexpr uint32_t KeypadRight = 0xff98;
    inline constexpr uint32_t KeypadDown = 0xff99;
    inline constexpr uint32_t KeypadPageUp = 0xff9a;
    inline constexpr uint32_t KeypadPageDown = 0xff9b;
    inline constexpr uint32_t KeypadEnd = 0xff9c;
}

/// With Num Lock off the keypad's arrows and paging keys work as the main block's do.
constexpr uint32_t MainBlockKey(uint32_t key)
{
    switch (key) {
    case Key::KeypadHome:
        return Key::Home;
    case Key::KeypadLeft:
        return Key::Left;
    case Key::KeypadUp:
        return Key::Up;
    case Key::KeypadRight:
        return Key::Right;
    case Key::KeypadDown:
        return Key::Down;
    case Key::KeypadPageUp:
        return Key::PageUp;
    case Key::KeypadPageDown:
        return Key::PageDown;
    case Key::KeypadEnd:
        return Key::End;
    default:
        return key;
    }
}

// Modifier bits, equal to the X state masks.
namespace Modifier {
    inline constexpr uint32_t Shift = 1u << 0;
    inline constexpr uint32_t Control = 1u << 2;
    inline constexpr uint32_t Alt = 1u << 3;
}

// Mouse buttons as X numbers them; 4 to 7 are wheel notches.
namespace Button {
    inline constexpr int Left = 1;
    inline constexpr int Middle = 2;
    inline constexpr int Right = 3;
    inline constexpr int WheelUp = 4;
    inline constexpr int WheelDown = 5;
    inline constexpr int WheelLeft = 6;
    inline constexpr int WheelRight = 7;
}

}
