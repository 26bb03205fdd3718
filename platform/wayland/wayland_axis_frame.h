// SPDX-License-Identifier: MIT
#pragma once

// wl_pointer's scroll events gathered into one scroll amount a frame. A wheel
// says each move three ways at once: the continuous axis value (15 units a
// notch under most compositors), axis_discrete (whole notches, seat versions
// 5 to 7) and axis_value120 (120ths of a notch, version 8, which a
// high-resolution wheel sends in parts). Within a frame the finest of these
// counts and the others are dropped, so a notch is never counted twice.
// A touchpad or other continuous source sends only the axis value, about 10
// units for what a notch would scroll, which gives the fraction. Seats before
// version 5 send no frame: each axis event stands alone.

#include "platform/backend.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform {

class WaylandAxisFrame {
public:
    /// Continuous axis units that make one notch, as toolkits read touchpads.
    static constexpr double k_units_a_notch = 10;
    /// axis_value120's units of one notch.
    static constexpr int k_value120_notch = 120;

    /// The seat's version decides whether frames come at all.
    explicit WaylandAxisFrame(uint32_t seat_version)
        : m_framed(seat_version >= k_frame_version)
    {
    }

    // Each takes wl_pointer's axis number (0 vertical, 1 horizontal); others are ignored.
    /// The continuous value; on an unframed seat, the whole scroll.
    std::optional<ScrollAmount> Axis(uint32_t axis, double value);
    void Discrete(uint32_t axis, int32_t notches);
    void Value120(uint32_t axis, int32_t value120);
    /// The end of a frame: what it scrolled, none when it scrolled nothing (an axis_stop).
    std::optional<ScrollAmount> Frame();

private:
    static constexpr uint32_t k_frame_version = 5;
    struct AxisReports {
        std::optional<double> value;
        std::optional<int64_t> discrete;
        std::optional<int64_t> value120;
    };
    /// Notches of one axis of the frame, from its finest report.
    static double Notches(const AxisReports& gathered);

    bool m_framed;
    std::array<AxisReports, 2> m_axes {};
};

}
