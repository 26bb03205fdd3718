#pragma once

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

namespace toolkit {

/// 0xRRGGBB, the pixel layout of our surfaces.
uint32_t ColorToRGB(TColor color);
/// The colour a description names, by its identifier ("clBtnFace", "clBlack", ...).
std::optional<TColor> ColorFromName(std::string_view name);

}
