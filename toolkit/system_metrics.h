// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"

namespace toolkit {

/// The sizes of the standard parts, in whole pixels at a display's resolution:
/// 96 dpi gives the sizes they were designed at, and other resolutions scale them.
struct SystemMetrics {
    int scroll_bar_thickness; // also the length of a bar's arrows
    int least_thumb_length;
    int icon_size; // the error box's stop sign
    platform::Size button_size;
    int spacing; // between the edges and the parts of a box
    int focus_inset; // of the focus rectangle inside a button

    static SystemMetrics AtDpi(int dpi);
    /// At the resolution of the display the running loop shows on; at 96 dpi without one.
    static SystemMetrics Current();
};

}
