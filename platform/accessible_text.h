// SPDX-License-Identifier: MIT
#pragma once

// A node's text as assistive clients read it: pieces of it by character, word, sentence and line,
// and where its characters were drawn. Offsets count characters, not bytes, and any offset a
// client names is answered: one outside the text names the empty piece at its nearer end.

#include "platform/geometry.h"

#include <string_view>
#include <vector>

namespace platform {

/// Where one piece of text ends and the next begins. A piece by word or sentence runs from one
/// start to the next (the spaces after a word are its own) or from one end to the next.
enum class TextBoundary { Character, WordStart, WordEnd, SentenceStart, SentenceEnd, LineStart, LineEnd };
/// The piece asked for, against the one holding the offset.
enum class TextSide { Before, At, After };

/// Characters [start, end) of a text.
struct TextSpan {
    int start { 0 };
    int end { 0 };
    bool operator==(const TextSpan&) const = default;
};

/// The piece of the UTF-8 text at, before or after the offset; an empty span at an end where there
/// is none.
TextSpan TextPiece(std::string_view utf8, int offset, TextBoundary boundary, TextSide side);

/// The character whose drawn box holds the point, both in the same coordinates; -1 for none.
int CharacterAtPoint(const std::vector<Rect>& boxes, Point point);
/// The box that holds the drawn boxes of characters [start, end), the span kept to the text; empty
/// for an empty span.
Rect RangeBox(const std::vector<Rect>& boxes, int start, int end);

}
