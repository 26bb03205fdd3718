// SPDX-License-Identifier: MIT
#pragma once

// XInput 2.1 scroll valuators turned into scroll amounts. A touchpad or a
// high-resolution wheel reports an ever-growing valuator per axis and, in its
// scroll class, how far one notch moves it; the difference between two
// reports, divided by that increment, is how many notches the user scrolled.
// The valuator's absolute value means nothing, so the first report after the
// pointer enters or the device changes only sets the base.

#include "platform/backend.h"

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace platform {

enum class ScrollAxis { Vertical, Horizontal };

/// One scroll class of a device: which valuator, along which axis, and how
/// much of it makes one notch (negative when the device scrolls the other way).
struct ScrollValuator {
    int number { 0 };
    ScrollAxis axis { ScrollAxis::Vertical };
    double increment { 1 };
};

/// A valuator's value in one motion report.
struct ValuatorValue {
    int number { 0 };
    double value { 0 };
};

class X11SmoothScroll {
public:
    /// The device's scroll classes, as read on start or after it changed;
    /// none forgets the device. Classes with no usable increment are dropped.
    void SetDevice(int device, std::span<const ScrollValuator> valuators);
    /// Whether the device scrolls by valuators, so its wheel buttons are the
    /// server's emulation of them and must not scroll a second time.
    bool Scrolls(int device) const;
    /// Forgets every base: the pointer left and came back, and the valuators
    /// may have moved in another window meanwhile.
    void ForgetBases();
    /// The notches one motion report of the device scrolled; none when no
    /// scroll valuator of it moved since the last report.
    std::optional<ScrollAmount> Motion(int device, std::span<const ValuatorValue> values);

private:
    struct Valuator {
        ScrollValuator scroll;
        std::optional<double> base;
    };
    std::map<int, std::vector<Valuator>> m_devices;
};

}
