// SPDX-License-Identifier: MIT
#include "platform/x11/x11_smooth_scroll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using platform::ScrollAxis;
using platform::ScrollValuator;
using platform::ValuatorValue;
using platform::X11SmoothScroll;

namespace {

constexpr int k_touchpad = 11;
// Valuators 2 and 3, as touchpads report them: 15 units a notch down, -20 right.
const std::vector<ScrollValuator> k_classes {
    { 2, ScrollAxis::Vertical, 15 },
    { 3, ScrollAxis::Horizontal, -20 },
};

struct Expected {
    bool scrolled;
    double right;
    double down;
};

void ExpectAmount(const std::optional<platform::ScrollAmount>& amount, Expected expected, int report)
{
    ASSERT_EQ(amount.has_value(), expected.scrolled) << "report " << report;
    if (amount) {
        EXPECT_DOUBLE_EQ(amount->right, expected.right) << "report " << report;
        EXPECT_DOUBLE_EQ(amount->down, expected.down) << "report " << report;
    }
}

}

TEST(X11SmoothScroll, ReportsAreNotchesFromTheLastReport)
{
    struct Step {
        std::vector<ValuatorValue> values;
        Expected expected;
    };
    X11SmoothScroll scroll;
    scroll.SetDevice(k_touchpad, k_classes);
    const std::vector<Step> steps {
        // The first value only sets the base, however large it is.
        { { { 2, 1500 } }, { false, 0, 0 } },
        { { { 2, 1505 } }, { true, 0, 1.0 / 3 } },
        { { { 2, 1490 } }, { true, 0, -1 } },
        // Unchanged, or a valuator that is no scroll class (the pointer's x): nothing.
        { { { 2, 1490 }, { 0, 40 } }, { false, 0, 0 } },
        // The other axis' first value is its base; the increment's sign turns it.
        { { { 3, 100 }, { 2, 1520 } }, { true, 0, 2 } },
        { { { 3, 110 }, { 2, 1520 } }, { true, -0.5, 0 } },
        { { { 3, std::numeric_limits<double>::quiet_NaN() } }, { false, 0, 0 } },
        { { { 3, 70 } }, { true, 2, 0 } },
    };
    for (size_t i = 0; i < steps.size(); ++i)
        ExpectAmount(scroll.Motion(k_touchpad, steps[i].values), steps[i].expected, int(i));
}

TEST(X11SmoothScroll, EnteringOrAChangedDeviceSetsTheBaseAgain)
{
    X11SmoothScroll scroll;
    scroll.SetDevice(k_touchpad, k_classes);
    ExpectAmount(scroll.Motion(k_touchpad, std::vector<ValuatorValue> { { 2, 0 } }), { false, 0, 0 }, 0);
    ExpectAmount(scroll.Motion(k_touchpad, std::vector<ValuatorValue> { { 2, 30 } }), { true, 0, 2 }, 1);

    // Scrolled elsewhere meanwhile: the jump is not the user's scroll here.
    scroll.ForgetBases();
    ExpectAmount(scroll.Motion(k_touchpad, std::vector<ValuatorValue> { { 2, 900 } }), { false, 0, 0 }, 2);

    scroll.SetDevice(k_touchpad, std::vector<ScrollValuator> { { 2, ScrollAxis::Vertical, 120 } });
    ExpectAmount(scroll.Motion(k_touchpad, std::vector<ValuatorValue> { { 2, 0 } }), { false, 0, 0 }, 3);
    ExpectAmount(scroll.Motion(k_touchpad, std::vector<ValuatorValue> { { 2, 60 } }), { true, 0, 0.5 }, 4);
}

TEST(X11SmoothScroll, OnlyDevicesWithUsableClassesScroll)
{
    X11SmoothScroll scroll;
    constexpr int k_mouse = 12;
    EXPECT_FALSE(scroll.Scrolls(k_mouse));
    EXPECT_FALSE(scroll.Motion(k_mouse, std::vector<ValuatorValue> { { 2, 5 } }));

    // An increment of zero or nonsense would make every move endless notches.
    scroll.SetDevice(k_mouse,
        std::vector<ScrollValuator> {
            { 2, ScrollAxis::Vertical, 0 }, { 3, ScrollAxis::Horizontal, std::nan("") } });
    EXPECT_FALSE(scroll.Scrolls(k_mouse));

    scroll.SetDevice(k_touchpad, k_classes);
    EXPECT_TRUE(scroll.Scrolls(k_touchpad));
    scroll.SetDevice(k_touchpad, {});
    EXPECT_FALSE(scroll.Scrolls(k_touchpad));
}
