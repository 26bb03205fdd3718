// SPDX-License-Identifier: MIT
#include "toolkit/graphics/colors.h"

#include <array>

namespace toolkit {

namespace {

    struct NamedColor {
        std::string_view name;
        TColor color;
    };

    // Order matters only for ColorName, which returns the first entry with the colour.
    constexpr std::array k_colors {
        NamedColor { "clBlack", clBlack },
        NamedColor { "clWhite", clWhite },
        NamedColor { "clScrollBar", clScrollBar },
        NamedColor { "clHighlight", clHighlight },
        NamedColor { "clBtnFace", clBtnFace },
        NamedColor { "clBtnShadow", clBtnShadow },
        NamedColor { "clWindowText", clWindowText },
        NamedColor { "clWindow", clWindow },
        NamedColor { "clBtnText", clBtnText },
        NamedColor { "clBtnHighlight", clBtnHighlight },
        NamedColor { "cl3DDkShadow", cl3DDkShadow },
    };

    // The system's colours, as the display last gave them: one palette for the whole process,
    // as a system has one for all its programs.
    platform::SystemPalette g_palette = platform::k_light_palette;
    // Counts only real palette changes, so caches keyed by it redraw only then.
    int64_t g_palette_version = 0;

}

void SetSystemPalette(const platform::SystemPalette& palette)
{
    // An equal palette leaves the count, so nothing is redrawn.
    if (palette == g_palette)
        return;
    g_palette = palette;
    ++g_palette_version;
}

int64_t SystemPaletteVersion()
{
    return g_palette_version;
}

uint32_t ColorToRGB(TColor color)
{
    auto bits = uint32_t(color);
    // A plain colour swaps red and blue: 0x1A1AD9 gives 0xD91A1A. A system colour reads the
    // palette by its low byte, so clBtnFace reads entry 15.
    if ((bits & 0xFF000000) == 0)
        return ((bits & 0xFF) << 16) | (bits & 0xFF00) | ((bits >> 16) & 0xFF);
    // A system colour: its number in the low byte.
    if ((bits & 0xFFFFFF00) == 0xFF000000 && (bits & 0xFF) < g_palette.size())
        return g_palette[bits & 0xFF];
    // Any other high byte, or a system number past the palette's end, gives black.
    return 0;
}

std::optional<TColor> ColorFromName(std::string_view name)
{
    for (const NamedColor& entry : k_colors) {
        // Exact, case-sensitive match of the identifier.
        if (entry.name == name)
            return entry.color;
    }
    return std::nullopt;
}

std::optional<std::string_view> ColorName(TColor color)
{
    for (const NamedColor& entry : k_colors) {
        if (entry.color == color)
            return entry.name;
    }
    return std::nullopt;
}

// Named colours come first, then the controls' own, each converted in the current palette, so the
// list changes with the palette; duplicates are kept.
std::vector<uint32_t> InterfaceColours()
{
    constexpr TColor k_own[] = { k_channel_colour, k_thumb_colour, k_held_colour, k_thumb_outline_colour,
        k_scroll_thumb_colour, k_button_colour, k_stop_colour, k_stop_rim_colour };
    std::vector<uint32_t> colours;
    colours.reserve(k_colors.size() + std::size(k_own));
    for (const NamedColor& entry : k_colors)
        colours.push_back(ColorToRGB(entry.color));
    for (TColor own : k_own)
        colours.push_back(ColorToRGB(own));
    return colours;
}

}
