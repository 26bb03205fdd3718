// SPDX-License-Identifier: MIT
// The one rule every adapter applies to a value a client sets.

#include "platform/accessible_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace platform;

TEST(AccessibleValue, AFiniteNumberIsRoundedHalfAwayFromZeroAndKeptWithinInt)
{
    constexpr double k_infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double asked;
        std::optional<int> value;
    };
    // Halves round away from zero, so -2.5 gives -3. 2147483646.6 rounds to INT_MAX itself.
    // 2147483647.5 rounds past INT_MAX and is held at it. NaN and both infinities give no value at
    // all.
    for (Case c : { Case { 169, 169 }, Case { 500.4, 500 }, Case { 500.5, 501 }, Case { -2.5, -3 },
             Case { -0.4, 0 }, Case { 2147483646.6, INT_MAX }, Case { 2147483647.5, INT_MAX },
             Case { -2147483648.4, INT_MIN }, Case { 1e308, INT_MAX }, Case { -1e308, INT_MIN },
             Case { std::numeric_limits<double>::denorm_min(), 0 }, Case { std::nan(""), std::nullopt },
             Case { k_infinity, std::nullopt }, Case { -k_infinity, std::nullopt } })
        EXPECT_EQ(AccessibleValueOf(c.asked), c.value) << c.asked;
}

TEST(AccessibleValue, OnlyASettableRangeOfAnEnabledFormTakesOne)
{
    using namespace AccessibleState;
    struct Case {
        bool range;
        uint32_t states;
        ValueAccess access;
    };
    // Only a range whose node is both Enabled and Settable takes a value. Settable without Enabled
    // gives NotEnabled. A missing Settable gives ReadOnly either way. Without a range, the states
    // do not matter.
    for (Case c : { Case { true, Visible | Enabled | Settable, ValueAccess::Settable },
             Case { true, Visible | Settable, ValueAccess::NotEnabled },
             Case { true, Visible | Enabled, ValueAccess::ReadOnly },
             Case { true, Visible, ValueAccess::ReadOnly },
             Case { false, Visible | Enabled | Settable, ValueAccess::NoValue } }) {
        AccessibleNode node;
        node.states = c.states;
        if (c.range)
            node.range = AccessibleRange { .value = 169, .min = 10, .max = 1000 };
        EXPECT_EQ(AccessibleValueAccess(node), c.access) << c.range << " " << c.states;
    }
}

}
