// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"

#include <climits>
#include <optional>
#include <span>

namespace platform {

/// The part of the work area on the monitor that holds the point (the nearest
/// monitor when none does); the whole monitor where the work area misses it,
/// the whole screen without monitors.
inline Rect MonitorWorkArea(
    std::span<const Rect> monitors, std::optional<Rect> work_area, Rect screen, Point point)
{
    // How far the point lies outside a rectangle, squared; 0 inside.
    auto distance = [point](const Rect& r) {
        long long dx = point.x < r.x ? r.x - point.x : point.x >= r.Right() ? point.x - r.Right() + 1 : 0;
        long long dy = point.y < r.y ? r.y - point.y : point.y >= r.Bottom() ? point.y - r.Bottom() + 1 : 0;
        return dx * dx + dy * dy;
    };
    Rect monitor = screen;
    long long best = LLONG_MAX;
    for (const Rect& candidate : monitors) {
        if (long long d = distance(candidate); d < best) {
            best = d;
            monitor = candidate;
        }
    }
    if (work_area) {
        Rect part = work_area->Intersected(monitor);
        if (!part.IsEmpty())
            return part;
    }
    return monitor;
}

}
