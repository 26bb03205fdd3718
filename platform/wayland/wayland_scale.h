// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"
#include "platform/resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace platform {

// How a surface's logical size (the compositor's) maps to its buffer's device
// pixels: an output's integer scale, or a fractional one in 120ths. The program
// draws in device pixels, so everything it is told is in device pixels too. A scale is
// a resolution, and is bounded as every resolution is (BoundedScale): an output may
// claim any factor, and each window's memory grows with its square.
class WaylandScale {
public:
    static constexpr int k_denominator = 120;

    static WaylandScale Integer(int scale)
    {
        return WaylandScale(scale < 1 ? 1 : std::floor(BoundedScale(scale)), Kind::Integer);
    }
    /// A preferred scale as the fractional-scale protocol sends it, scale × 120.
    static WaylandScale Fractional(uint32_t numerator)
    {
        return WaylandScale(
            numerator < 1 ? 1.0 : BoundedScale(double(numerator) / k_denominator), Kind::Fractional);
    }

    /// The scale a surface draws at on the outputs it is on, by their integer scales: the
    /// largest, so that it is crisp on each. Outputs that no longer say (0) do not count, and
    /// a surface on none (hidden, or not shown yet) keeps the scale it has.
    static WaylandScale OfOutputs(std::span<const int> output_scales, WaylandScale current)
    {
        int largest = 0;
        for (int scale : output_scales)
            largest = std::max(largest, scale);
        return largest < 1 ? current : Integer(largest);
    }

    bool IsInteger() const { return m_kind == Kind::Integer; }
    /// The buffer scale of wl_surface.set_buffer_scale; 1 for a fractional scale, whose
    /// buffer is shown at the logical size through a viewport instead.
    int BufferScale() const { return IsInteger() ? int(m_factor) : 1; }
    /// The least whole scale that draws at least as finely, for images made only at whole scales.
    int WholeScale() const { return int(std::ceil(m_factor - 1e-9)); }
    /// What the layout and font rules are given: 96 dpi a logical pixel.
    int Dpi() const { return int(std::lround(96 * m_factor)); }

    int ToDevice(int logical) const { return int(std::lround(logical * m_factor)); }
    Size ToDevice(Size logical) const { return { ToDevice(logical.width), ToDevice(logical.height) }; }
    /// A pointer position: the device pixel under it.
    Point ToDevice(double x, double y) const
    {
        return { int(std::floor(x * m_factor)), int(std::floor(y * m_factor)) };
    }
    /// The logical size that shows a buffer of the given device size; never 0.
    Size ToLogical(Size device) const
    {
        auto side = [this](int d) { return d <= 0 ? 1 : std::max(1, int(std::lround(d / m_factor))); };
        return { side(device.width), side(device.height) };
    }

    bool operator==(const WaylandScale&) const = default;

private:
    enum class Kind { Integer, Fractional };
    WaylandScale(double factor, Kind kind)
        : m_factor(factor)
        , m_kind(kind)
    {
    }
    double m_factor;
    Kind m_kind;
};

}
