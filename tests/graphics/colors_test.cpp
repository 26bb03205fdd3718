// SPDX-License-Identifier: MIT
#include "toolkit/graphics/colors.h"

#include <gtest/gtest.h>

namespace {

// A system colour is the palette's entry of its number; a plain colour is its own, whatever the
// palette; anything else with a high byte is no colour the palette holds.
TEST(SystemPalette, ResolvesSystemColoursByTheirNumber)
{
    platform::SystemPalette palette {};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint32_t(0x100000 + i);
    const int64_t version = toolkit::SystemPaletteVersion();
    toolkit::SetSystemPalette(palette);
    EXPECT_EQ(toolkit::SystemPaletteVersion(), version + 1);
    toolkit::SetSystemPalette(palette);
    EXPECT_EQ(toolkit::SystemPaletteVersion(), version + 1) << "the same palette again is no change";

    struct Case {
        TColor color;
        uint32_t rgb;
    };
    for (Case c : { Case { clBtnFace, 0x10000F }, Case { clWindowText, 0x100008 },
             Case { clScrollBar, 0x100000 }, Case { TColor(0xFF00001E), 0x10001E },
             Case { TColor(0xFF00001F), 0 }, Case { TColor(0xFF01000F), 0 }, Case { TColor(0xFE00000F), 0 },
             Case { TColor(0x00000F), 0x0F0000 }, Case { clWhite, 0xFFFFFF } })
        EXPECT_EQ(toolkit::ColorToRGB(c.color), c.rgb) << std::hex << c.color;

    toolkit::SetSystemPalette(platform::k_light_palette);
    EXPECT_EQ(toolkit::ColorToRGB(clBtnFace), 0xF0F0F0u);
    EXPECT_EQ(toolkit::ColorToRGB(clHighlight), 0x0078D7u);
}

}
