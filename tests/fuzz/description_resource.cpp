// SPDX-License-Identifier: MIT
#include "tests/fuzz/description_resource.h"

#include "toolkit/core/exception.h"
#include "toolkit/description/resources.h"

#include <array>
#include <string>

namespace {

std::span<const uint8_t> g_description;

// 1 × 1 pixels: the width and the height as little-endian words, then one transparent pixel.
constexpr std::array<uint8_t, 12> k_blank_icon { 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 };

}

void fuzz::UseAsDescription(std::span<const uint8_t> text)
{
    g_description = text;
}

std::span<const uint8_t> FindResource(std::string_view name)
{
    if (name == "TFORM1")
        return g_description;
    if (name == "MAINICON")
        return k_blank_icon;
    throw Exception("Resource " + std::string(name) + " not found");
}
