// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>

namespace platform {

/// The far limit of every position and size computed from outside numbers (a
/// description, a handler, the window system): each value stays within
/// plus or minus this, so the sum of two, an edge, stays well inside int.
inline constexpr int k_coordinate_limit = 1 << 24;

/// What a description may state for a control's position or size. Narrower than
/// the general limit because descriptions have always been read with this range
/// (the reader's "out of range" error triggers just past it); inside the general
/// limit, so a stated value is never clamped afterwards.
inline constexpr int k_described_coordinate_limit = 1'000'000;
static_assert(k_described_coordinate_limit <= k_coordinate_limit);

/// The largest window side the X protocol carries: its sizes are 16-bit fields.
/// A window system limit, not a coordinate one: a window is asked for no more.
inline constexpr int k_x_window_side_limit = 32767;

/// A position brought within the coordinate limit.
constexpr int ClampedCoordinate(int value)
{
    return std::clamp(value, -k_coordinate_limit, k_coordinate_limit);
}

/// A size brought within the coordinate limit; never negative.
constexpr int ClampedExtent(int value)
{
    return std::clamp(value, 0, k_coordinate_limit);
}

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
