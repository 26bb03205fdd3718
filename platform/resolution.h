// SPDX-License-Identifier: MIT
#pragma once

// The one rule for a resolution any window system reports (X's resource database, a
// Wayland output's scale, the Windows screen's LOGPIXELSY): anyone may set it, and
// every size the program lays out and allocates grows with it, so it is kept to what
// a screen can mean before anything is computed from it.

#include <algorithm>
#include <cmath>

namespace platform {

inline constexpr int k_default_dpi = 96;
inline constexpr int k_lowest_dpi = 24;
inline constexpr int k_highest_dpi = 960;

/// A resolution, rounded and kept within k_lowest_dpi and k_highest_dpi;
/// k_default_dpi for one that is no finite positive number.
inline int BoundedDpi(double dpi)
{
    if (!std::isfinite(dpi) || dpi <= 0)
        return k_default_dpi;
    return int(std::lround(std::clamp(dpi, double(k_lowest_dpi), double(k_highest_dpi))));
}

/// A scale of k_default_dpi's pixels (a Wayland output's), kept to the same range:
/// 0.25 to 10; 1 for one that is no finite positive number.
inline double BoundedScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return 1;
    return std::clamp(scale, double(k_lowest_dpi) / k_default_dpi, double(k_highest_dpi) / k_default_dpi);
}

}
