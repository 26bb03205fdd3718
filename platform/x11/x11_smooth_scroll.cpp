// SPDX-License-Identifier: MIT
#include "platform/x11/x11_smooth_scroll.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

void X11SmoothScroll::SetDevice(int device, std::span<const ScrollValuator> valuators)
{
    std::vector<Valuator> usable;
    for (const ScrollValuator& valuator : valuators) {
        // A zero or broken increment would make any move endless notches.
        if (std::isfinite(valuator.increment) && valuator.increment != 0)
            usable.push_back({ valuator, std::nullopt });
    }
    // With no usable class, the device is forgotten, and Scrolls then reports false for it.
    if (usable.empty())
        m_devices.erase(device);
    else
        m_devices[device] = std::move(usable);
}

bool X11SmoothScroll::Scrolls(int device) const
{
    return m_devices.contains(device);
}

void X11SmoothScroll::ForgetBases()
{
    for (auto& [device, valuators] : m_devices) {
        for (Valuator& valuator : valuators)
            valuator.base.reset();
    }
}

std::optional<ScrollAmount> X11SmoothScroll::Motion(int device, std::span<const ValuatorValue> values)
{
    auto found = m_devices.find(device);
    if (found == m_devices.end())
        return std::nullopt;
    ScrollAmount amount;
    bool scrolled = false;
    for (const ValuatorValue& value : values) {
        // Valuators outside the scroll classes, such as the pointer's position, find no entry and
        // are skipped.
        auto valuator = std::ranges::find_if(found->second,
            [&](const Valuator& candidate) { return candidate.scroll.number == value.number; });
        if (valuator == found->second.end() || !std::isfinite(value.value))
            continue;
        // The base always moves to the new value, so the next report is measured from this one.
        std::optional<double> base = std::exchange(valuator->base, value.value);
        // The first value after a reset only sets the base, and an unchanged value adds nothing.
        if (!base || *base == value.value)
            continue;
        // Base 100, value 130, increment 15: 2 notches. A negative increment turns the sign
        // around.
        double notches = (value.value - *base) / valuator->scroll.increment;
        (valuator->scroll.axis == ScrollAxis::Vertical ? amount.down : amount.right) += notches;
        scrolled = true;
    }
    // None when no scroll valuator of the device moved.
    if (!scrolled)
        return std::nullopt;
    return amount;
}

}
