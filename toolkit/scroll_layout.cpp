// SPDX-License-Identifier: MIT
#include "toolkit/scroll_layout.h"

#include "toolkit/core/assert.h"

#include <algorithm>

namespace toolkit {

// NeededScrollBars decides which bars show, and LayOutScrollBars turns that into rectangles for
// both bars, the corner and the visible part of the content, clamping the offset to what the bars
// can reach. Both are pure functions of their arguments.
ScrollBarsNeeded NeededScrollBars(platform::Size content, platform::Size client, int thickness)
{
    ScrollBarsNeeded need { content.width > client.width, content.height > client.height };
    // A bar shown in one direction takes its thickness from the other direction. Example: client
    // 100x100, thickness 17, content 150x90 needs the horizontal bar, and then 90 > 83 needs the
    // vertical bar too.
    if (need.horizontal && !need.vertical)
        need.vertical = content.height > client.height - thickness;
    if (need.vertical && !need.horizontal)
        need.horizontal = content.width > client.width - thickness;
    return need;
}

ScrollLayout LayOutScrollBars(
    platform::Size extent, platform::Size client, platform::Point offset, int thickness)
{
    ZOOM_ASSERT(thickness >= 0 && client.width >= 0 && client.height >= 0);
    ScrollLayout layout;
    layout.bars = NeededScrollBars(extent, client, thickness);
    int width = client.width - (layout.bars.vertical ? thickness : 0);
    int height = client.height - (layout.bars.horizontal ? thickness : 0);
    layout.horizontal = { 0, height, width, thickness };
    layout.vertical = { width, 0, thickness, height };
    if (layout.bars.horizontal && layout.bars.vertical)
        layout.corner = { width, height, thickness, thickness };
    width = std::max(0, width);
    height = std::max(0, height);
    // The bars' own reach: a page of at least one pixel, so nothing past the far edge shows.
    int most_x = layout.bars.horizontal ? std::max(0, extent.width - std::max(width, 1)) : 0;
    int most_y = layout.bars.vertical ? std::max(0, extent.height - std::max(height, 1)) : 0;
    layout.visible = { std::clamp(offset.x, 0, most_x), std::clamp(offset.y, 0, most_y), width, height };
    return layout;
}

}
