#pragma once

// Text on fontconfig, FreeType and cairo. A line is set glyph by glyph from
// the font's fallback list, each advance unhinted and rounded to whole pixels,
// so a line measures the same whatever hinting the installed fonts ask for.

#include "platform/geometry.h"
#include "toolkit/font.h"

#include <string_view>

typedef struct _cairo cairo_t;

/// Starts loading the font configuration in the background; the first
/// measurement waits for it. Optional: text works without it, only later. A
/// program that ends before it measures anything leaves the thread unjoined,
/// which is harmless: fontconfig then only dies with the process.
void StartTextSetUp();
/// The height of a line of the font, which is also that of "0": ascent plus
/// descent of its best face, rounded, and at least 1.
int TextHeight(const TFont& font);
/// The extent of one line of text.
platform::Size TextExtent(const TFont& font, std::string_view utf8);
/// Draws one line with its top-left corner at the point, in the font's colour.
void DrawText(cairo_t* cr, const TFont& font, platform::Point at, std::string_view utf8);
