// SPDX-License-Identifier: MIT
#include "platform/x11/x11_untrusted_numbers.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace platform {

int DpiFromResource(const char* text)
{
    if (!text)
        return k_default_dpi;
    char* end = nullptr;
    double parsed = std::strtod(text, &end);
    if (end == text)
        return k_default_dpi;
    // Trailing spaces are skipped so that "96 " still parses as 96, while "96dpi" stops on 'd' and
    // falls back to the default.
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == '\0' ? BoundedDpi(parsed) : k_default_dpi;
}

FrameExtents FrameExtentsFrom(std::span<const long> values, Size screen)
{
    if (values.size() != 4)
        return {};
    // Left and right are bounded by the screen's width and top and bottom by its height; a
    // 1920-wide screen allows at most 480 on either side.
    long widest = screen.width / 4, tallest = screen.height / 4;
    long limits[4] = { widest, widest, tallest, tallest };
    for (size_t i = 0; i < 4; ++i) {
        if (values[i] < 0 || values[i] > limits[i])
            return {};
    }
    return { int(values[0]), int(values[1]), int(values[2]), int(values[3]) };
}

FrameExtents FrameFittingIn(const FrameExtents& frame, Size outer)
{
    // In 64 bits: the extents are bounded by the screen, the outer size may be anything.
    auto fits = [](int before, int after, int side) { return 2 * (int64_t(before) + after) <= side; };
    FrameExtents fitting {};
    if (fits(frame.left, frame.right, outer.width)) {
        fitting.left = frame.left;
        fitting.right = frame.right;
    }
    if (fits(frame.top, frame.bottom, outer.height)) {
        fitting.top = frame.top;
        fitting.bottom = frame.bottom;
    }
    return fitting;
}

}
