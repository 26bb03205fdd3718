// SPDX-License-Identifier: MIT
#include "toolkit/accessible_text_style.h"

#include "toolkit/event_loop.h"

#include <cstdlib>

namespace toolkit {

platform::AccessibleTextStyle AccessibleTextStyleOf(
    const TFont& font, const TextLine& line, TColor background)
{
    // A font's height is in pixels (its character height where negative); clients are told points.
    int dpi = EventLoop::Current() ? EventLoop::Current()->Display().Dpi() : 96;
    return { .family = line.Family(),
        .points = std::abs(double(font.Height())) * 72 / (dpi > 0 ? dpi : 96),
        .foreground = ColorToRGB(font.Color()),
        .background = ColorToRGB(background) };
}

std::vector<platform::Rect> AccessibleCharacterBoxes(const TextLine& line)
{
    std::vector<int> edges = line.CharacterEdges();
    int height = line.Extent().height;
    std::vector<platform::Rect> boxes;
    // Each box runs from one edge to the next, so n+1 edges give n boxes, and fewer than two edges
    // give none.
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        boxes.push_back({ edges[i], 0, edges[i + 1] - edges[i], height });
    return boxes;
}

}
