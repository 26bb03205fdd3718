// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_axis_frame.h"

namespace platform {

namespace {

    // wl_pointer's axis numbers, which also index m_axes.
    constexpr uint32_t k_vertical = 0;
    constexpr uint32_t k_horizontal = 1;

}

std::optional<ScrollAmount> WaylandAxisFrame::Axis(uint32_t axis, double value)
{
    if (axis > k_horizontal)
        return std::nullopt;
    // Several axis events within one frame are summed.
    m_axes[axis].value = m_axes[axis].value.value_or(0) + value;
    if (m_framed)
        return std::nullopt;
    // On an unframed seat each event is its own frame, so it is reported and cleared at once.
    return Frame();
}

void WaylandAxisFrame::Discrete(uint32_t axis, int32_t notches)
{
    if (axis <= k_horizontal)
        m_axes[axis].discrete = m_axes[axis].discrete.value_or(0) + notches;
}

void WaylandAxisFrame::Value120(uint32_t axis, int32_t value120)
{
    if (axis <= k_horizontal)
        m_axes[axis].value120 = m_axes[axis].value120.value_or(0) + value120;
}

// Takes the finest report present. For example, value120 of 60 gives 0.5 notches, and a lone
// continuous value of 15 gives 1.5.
double WaylandAxisFrame::Notches(const AxisReports& gathered)
{
    if (gathered.value120)
        return double(*gathered.value120) / k_value120_notch;
    if (gathered.discrete)
        return *gathered.discrete;
    return gathered.value.value_or(0) / k_units_a_notch;
}

std::optional<ScrollAmount> WaylandAxisFrame::Frame()
{
    ScrollAmount amount { .right = Notches(m_axes[k_horizontal]), .down = Notches(m_axes[k_vertical]) };
    // Cleared before the zero test, so even a frame that scrolled nothing leaves no reports behind
    // for the next one.
    m_axes = {};
    if (amount.right == 0 && amount.down == 0)
        return std::nullopt;
    return amount;
}

}
