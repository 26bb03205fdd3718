// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

/// How many colours a system palette holds.
inline constexpr size_t k_system_colour_count = 31;

/// The colours the system gives its controls' parts, 0xRRGGBB, numbered as the Windows API numbers
/// them (3D face 15, window text 8, ...): the component API's system colours carry that number.
using SystemPalette = std::array<uint32_t, k_system_colour_count>;

/// A plain light desktop theme: what the program draws in where the system names no colours.
/// The parts the program never draws are black.
inline constexpr SystemPalette k_light_palette = [] {
    SystemPalette palette {};
    palette[0] = 0xE8E8E8; // scroll bar
    palette[5] = 0xFFFFFF; // window
    palette[8] = 0x000000; // window text
    palette[13] = 0x0078D7; // highlight
    palette[15] = 0xF0F0F0; // 3D face
    palette[16] = 0xA0A0A0; // 3D shadow
    palette[18] = 0x000000; // button text
    palette[20] = 0xFFFFFF; // 3D highlight
    palette[21] = 0x696969; // 3D dark shadow
    return palette;
}();

}
