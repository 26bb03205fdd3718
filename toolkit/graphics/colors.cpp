// SPDX-License-Identifier: MIT
#include "toolkit/graphics/colors.h"

#include <array>

namespace toolkit {

namespace {

    struct NamedColor {
        std::string_view name;
        TColor color;
        uint32_t rgb;
    };

    // The system colours are those of a plain light desktop theme.
    constexpr std::array k_colors {
        NamedColor { "clBlack", clBlack, 0x000000 },
        NamedColor { "clWhite", clWhite, 0xFFFFFF },
        NamedColor { "clScrollBar", clScrollBar, 0xE8E8E8 },
        NamedColor { "clHighlight", clHighlight, 0x0078D7 },
        NamedColor { "clBtnFace", clBtnFace, 0xF0F0F0 },
        NamedColor { "clBtnShadow", clBtnShadow, 0xA0A0A0 },
        NamedColor { "clWindowText", clWindowText, 0x000000 },
        NamedColor { "clWindow", clWindow, 0xFFFFFF },
        NamedColor { "clBtnText", clBtnText, 0x000000 },
        NamedColor { "clBtnHighlight", clBtnHighlight, 0xFFFFFF },
        NamedColor { "cl3DDkShadow", cl3DDkShadow, 0x696969 },
    };

}

uint32_t ColorToRGB(TColor color)
{
    if ((uint32_t(color) & 0xFF000000) == 0) {
        uint32_t bgr = uint32_t(color);
        return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    }
    for (const NamedColor& entry : k_colors) {
        if (entry.color == color)
            return entry.rgb;
    }
    return 0;
}

std::optional<TColor> ColorFromName(std::string_view name)
{
    for (const NamedColor& entry : k_colors) {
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

std::vector<uint32_t> InterfaceColours()
{
    constexpr TColor k_own[] = { k_channel_colour, k_thumb_colour, k_held_colour, k_thumb_outline_colour,
        k_scroll_thumb_colour, k_button_colour, k_stop_colour, k_stop_rim_colour };
    std::vector<uint32_t> colours;
    colours.reserve(k_colors.size() + std::size(k_own));
    for (const NamedColor& entry : k_colors)
        colours.push_back(entry.rgb);
    for (TColor own : k_own)
        colours.push_back(ColorToRGB(own));
    return colours;
}

}
