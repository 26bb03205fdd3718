// SPDX-License-Identifier: MIT
#include "toolkit/graphics/text_libraries.h"

#include <cairo.h>

namespace toolkit {

void PrepareTextLibraries()
{
    // Making a pattern runs cairo's lazy lock set-up.
    static const bool prepared = [] {
        cairo_pattern_destroy(cairo_pattern_create_rgb(0, 0, 0));
        return true;
    }();
    (void)prepared;
}

bool RoomForFontConfiguration()
{
    return true;
}

}
