// SPDX-License-Identifier: MIT
#pragma once

// The two ways a picture is copied onto a buffer at another size. Both compute
// only the part of `dest` (in target pixels) that lies inside `clip`.

#include "platform/backend.h"

class TBitmap;

namespace toolkit {
enum class RowCopyPath;
}

namespace toolkit {

enum class StretchMode {
    Nearest, // each target pixel takes the source pixel under its centre
    Averaging, // target pixels average the source pixels they cover
};

/// True colour copies without averaging; a display of 8 bits per pixel or
/// fewer averages, so the picture survives being reduced to its palette.
inline StretchMode StretchModeForDepth(int depth)
{
    return depth <= 8 ? StretchMode::Averaging : StretchMode::Nearest;
}

void StretchNearest(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip);
/// The same, each row copied by `path` (or the narrower one it falls back to).
void StretchNearest(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip, RowCopyPath path);
void StretchAveraging(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip);

}
