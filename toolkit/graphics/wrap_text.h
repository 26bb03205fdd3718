// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/graphics/font.h"

#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

/// The text in lines no wider than `width` in the font: broken at spaces and
/// at line feeds, a word too long for a line broken between characters (never
/// inside one), at most `max_lines` of them, the last then ending in an ellipsis.
std::vector<std::string> WrapText(const TFont& font, std::string_view text, int width, size_t max_lines);

}
