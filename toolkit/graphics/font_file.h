// SPDX-License-Identifier: MIT
#pragma once

// Performance: serves idle RSS (bench/first_paint.cpp); the plain alternative is cairo opening the file
// itself.

// Font files opened for FreeType through reads instead of a mapping. The
// hinters look at many glyphs scattered over a large face (Korean faces are
// megabytes of outlines); mapped, every look brings its neighbourhood into the
// process, read, only the bytes FreeType asks for pass through its own buffers.
// One file is open at a time, so a tight limit of open files costs no face.

#include <ft2build.h>
#include FT_FREETYPE_H

namespace toolkit {

/// The face at `index` in the file, open for the life of the process; null when it cannot be opened.
/// The text code hands the face to cairo, which sets its size for every use: touch it only
/// between cairo_ft_scaled_font_lock_face and unlock.
FT_Face OpenFontFile(const char* path, int index);

}
