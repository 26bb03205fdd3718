// SPDX-License-Identifier: MIT
#pragma once

#include "platform/accessibility.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/text.h"

#include <vector>

namespace toolkit {

/// How a line of text in the font is drawn over the background, as assistive clients are told.
platform::AccessibleTextStyle AccessibleTextStyleOf(
    const TFont& font, const TextLine& line, TColor background);
/// The drawn boxes of the line's characters, relative to the line's top-left corner.
std::vector<platform::Rect> AccessibleCharacterBoxes(const TextLine& line);

}
