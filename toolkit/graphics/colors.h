// SPDX-License-Identifier: MIT
#pragma once

#include "platform/system_palette.h"

#include <cstdint>
#include <optional>
#include <string_view>

/// A colour as stored in form descriptions: 0x00BBGGRR for a plain colour, or a
/// system colour (high byte 0xFF) that is looked up when drawing.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clScrollBar = TColor(0xFF000000);
inline constexpr TColor clHighlight = TColor(0xFF00000D);
inline constexpr TColor clBtnFace = TColor(0xFF00000F);
inline constexpr TColor clBtnShadow = TColor(0xFF000010);
inline constexpr TColor clWindowText = TColor(0xFF000008);
inline constexpr TColor clWindow = TColor(0xFF000005);
inline constexpr TColor clBtnText = TColor(0xFF000012);
inline constexpr TColor clBtnHighlight = TColor(0xFF000014);
inline constexpr TColor cl3DDkShadow = TColor(0xFF000015);

#include <vector>

namespace toolkit {

// The colours of our controls' own parts, beside the system colours.
inline constexpr TColor k_channel_colour = TColor(0xEAEAE7);
inline constexpr TColor k_thumb_colour = TColor(0xE5E5E5);
inline constexpr TColor k_held_colour = TColor(0xF7E4CC); // a thumb dragged, a button pushed
inline constexpr TColor k_thumb_outline_colour = TColor(0x595959);
inline constexpr TColor k_scroll_thumb_colour = TColor(0xCDCDCD);
inline constexpr TColor k_button_colour = TColor(0xE1E1E1);
inline constexpr TColor k_stop_colour = TColor(0x1A1AD9);
inline constexpr TColor k_stop_rim_colour = TColor(0x00008C);

/// 0xRRGGBB, the pixel layout of our surfaces; a system colour as the system palette holds it.
uint32_t ColorToRGB(TColor color);
/// The system colours from now on (the light palette until the display gives its own).
void SetSystemPalette(const platform::SystemPalette& palette);
/// Counts the changes of the system palette: what was drawn under another count is out of date.
int64_t SystemPaletteVersion();
/// The colour a description names, by its identifier ("clBtnFace", "clBlack", ...).
std::optional<TColor> ColorFromName(std::string_view name);
/// The identifier a description names the colour by, when it has one.
std::optional<std::string_view> ColorName(TColor color);
/// Every colour the controls are drawn in, as 0xRRGGBB, in the current system palette: what a
/// screen with a colour map must hold exactly.
std::vector<uint32_t> InterfaceColours();

}
