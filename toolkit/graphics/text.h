// SPDX-License-Identifier: MIT
#pragma once

// Performance: serves the first paint and idle RSS (bench/text_start.cpp, bench/first_paint.cpp); the plain
// alternative is pango, which brings 17 more shared libraries and sets up on the way to the first paint.
//
// Text on fontconfig, FreeType and cairo, set by our own code instead of a
// shaping library; the program's captions need no more than one face per
// character and kerning. A line is set glyph
// by glyph from the font's fallback list, each advance unhinted and rounded to
// whole pixels, so a line measures the same whatever hinting the fonts ask for.

#include "platform/geometry.h"
#include "toolkit/graphics/font.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace toolkit {

/// Performance: serves the first paint (bench/first_paint.cpp); the plain alternative is FcInit at the first
/// measurement. Starts loading the font configuration in the background; the first
/// measurement waits for it. Optional: text works without it, only later. A
/// program that ends before it measures anything leaves the thread unjoined,
/// which is harmless: fontconfig then only dies with the process.
void StartTextSetUp();
/// The height of a line of the font, which is also that of "0": ascent plus
/// descent of its best face, rounded, and at least 1.
int LineHeight(const TFont& font);
/// The extent of one line of text.
platform::Size TextExtent(const TFont& font, std::string_view utf8);

/// One line of text set in a font and its colour, kept to be drawn again
/// without setting it anew. An empty line draws nothing.
class TextLine {
public:
    struct Set;

    TextLine() = default;
    TextLine(const TFont& font, std::string_view utf8);

    platform::Size Extent() const;
    /// Where each character's advance begins, from the line's left, and last where the line ends:
    /// one more than the characters; empty for a line that no face could set.
    std::vector<int> CharacterEdges() const;
    /// The family of the face the line's metrics are taken from; empty for none.
    std::string Family() const;

private:
    friend void DrawTextLine(cairo_t* cr, const TextLine& line, platform::Point at);
    std::shared_ptr<const Set> m_set;
};

/// Draws the line with its top-left corner at the point. For the canvas: the
/// rest of the toolkit draws through it.
void DrawTextLine(cairo_t* cr, const TextLine& line, platform::Point at);

}
