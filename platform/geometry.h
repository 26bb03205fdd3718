// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>

namespace platform {

struct Point {
    int x { 0 };
    int y { 0 };
    bool operator==(const Point&) const = default;
};

struct Size {
    int width { 0 };
    int height { 0 };
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(Point p) const { return p.x >= x && p.x < Right() && p.y >= y && p.y < Bottom(); }
    Rect Translated(int dx, int dy) const { return { x + dx, y + dy, width, height }; }
    Rect Intersected(const Rect& o) const
    {
        int left = std::max(x, o.x), top = std::max(y, o.y);
        int right = std::min(Right(), o.Right()), bottom = std::min(Bottom(), o.Bottom());
        if (right <= left || bottom <= top)
            return {};
        return { left, top, right - left, bottom - top };
    }
    bool operator==(const Rect&) const = default;
};

/// The frame a window manager puts around a window's client area, in pixels.
struct FrameExtents {
    int left { 0 };
    int right { 0 };
    int top { 0 };
    int bottom { 0 };
};

}
