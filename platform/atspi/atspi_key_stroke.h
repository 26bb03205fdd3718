// SPDX-License-Identifier: MIT
#pragma once

// A key press or release as the assistive technology is told of it, before the program
// handles it: what the window system says of the key, in X's terms on X11 and on Wayland alike
// (xkb's keysyms and modifier bits are X's, its keycodes X's).

#include <cstdint>
#include <string>

namespace platform {

struct AtspiKeyStroke {
    enum class Kind : uint32_t { Pressed = 0, Released = 1 };

    Kind kind { Kind::Pressed };
    uint32_t keysym { 0 };
    uint32_t keycode { 0 };
    uint32_t modifiers { 0 };
    /// The window system's time of the key, in milliseconds.
    uint32_t time { 0 };
    /// What the key types, UTF-8; empty for none.
    std::string text;
    /// The keysym's name ("Right", "Shift_L"), which clients are told for a key that types nothing.
    std::string keysym_name;
};

}
