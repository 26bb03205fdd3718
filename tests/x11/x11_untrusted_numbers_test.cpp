// SPDX-License-Identifier: MIT
#include "platform/x11/x11_untrusted_numbers.h"

#include <gtest/gtest.h>

#include <vector>

using platform::DpiFromResource;
using platform::FrameExtentsFrom;
using platform::FrameFittingIn;

TEST(UntrustedNumbers, DpiIsARealNumberWithinReason)
{
    struct Case {
        const char* text;
        int dpi;
    };
    for (Case c : {
             Case { "96", 96 },
             Case { "144.4", 144 },
             Case { "120.5", 121 },
             Case { " 192 ", 192 },
             // Too small or too large for any screen: the nearest sane value.
             Case { "1", platform::k_lowest_dpi },
             Case { "1e9", platform::k_highest_dpi },
             Case { "1e300", platform::k_highest_dpi },
             Case { "4294967392", platform::k_highest_dpi },
             Case { "4294967296", platform::k_highest_dpi },
             // Nonsense: the default.
             Case { nullptr, 96 },
             Case { "", 96 },
             Case { "high", 96 },
             Case { "96dpi", 96 },
             Case { "0", 96 },
             Case { "-120", 96 },
             Case { "inf", 96 },
             Case { "nan", 96 },
             Case { "1e999", 96 },
         })
        EXPECT_EQ(DpiFromResource(c.text), c.dpi) << (c.text ? c.text : "(none)");
}

// FrameExtentsFrom reads the values as left, right, top, bottom and allows each side at most a
// quarter of the screen: here 1024 / 4 = 256 across and 768 / 4 = 192 down. So 257 on the left or
// 193 on top drops the whole frame, as do a count other than four and negative values.
TEST(UntrustedNumbers, FrameExtentsLeaveTheWindowRoom)
{
    const platform::Size screen { 1024, 768 };
    struct Case {
        std::vector<long> values;
        platform::FrameExtents frame;
    };
    for (const Case& c : {
             Case { { 4, 4, 24, 4 }, { 4, 4, 24, 4 } },
             Case { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
             Case { { 256, 256, 192, 192 }, { 256, 256, 192, 192 } },
             // Not four numbers, or one that leaves no window inside: no frame at all.
             Case { {}, {} },
             Case { { 4, 4, 24 }, {} },
             Case { { 257, 0, 0, 0 }, {} },
             Case { { 0, 0, 193, 0 }, {} },
             Case { { 100000, 100000, 100000, 100000 }, {} },
             Case { { 0x7FFFFFFF, 0, 0, 0 }, {} },
             Case { { 0, 0x80000000L, 0, 0 }, {} },
             Case { { 0, 0, -1, 0 }, {} },
             Case { { 0, 0, 0, -2147483648L }, {} },
         }) {
        platform::FrameExtents frame = FrameExtentsFrom(c.values, screen);
        // Fields are compared one by one, so a failure names the extent that differs.
        EXPECT_EQ(frame.left, c.frame.left);
        EXPECT_EQ(frame.right, c.frame.right);
        EXPECT_EQ(frame.top, c.frame.top);
        EXPECT_EQ(frame.bottom, c.frame.bottom);
    }
}

// FrameFittingIn checks each axis on its own: left plus right may take at most half the outer
// width, and top plus bottom at most half the height. For 496 x 486, 124 + 124 = 248 passes while
// 125 + 124 = 249 zeroes the sides, and 200 + 43 = 243 keeps the caption. A failing axis is zeroed
// alone, and an outer size of 0 by -5 leaves no frame.
TEST(UntrustedNumbers, AFrameCountsOnlyWhereItLeavesTheWindowHalfItsSide)
{
    using platform::FrameExtents;
    struct Case {
        const char* what;
        FrameExtents frame;
        platform::Size outer;
        FrameExtents fitting;
    };
    for (const Case& c : {
             Case { "a usual frame", { 4, 4, 24, 4 }, { 496, 486 }, { 4, 4, 24, 4 } },
             Case { "exactly half of each side", { 124, 124, 200, 43 }, { 496, 486 }, { 124, 124, 200, 43 } },
             // Each extent within a quarter of a 1280 x 1024 screen, together more than the window.
             Case { "wider and taller than the window", { 320, 320, 256, 256 }, { 496, 486 }, {} },
             Case { "only wider", { 250, 250, 0, 0 }, { 496, 486 }, {} },
             Case { "sides too wide, the caption kept", { 250, 250, 24, 4 }, { 496, 486 }, { 0, 0, 24, 4 } },
             Case { "a pixel past half", { 125, 124, 0, 0 }, { 496, 486 }, {} },
             Case { "no window at all", { 4, 4, 24, 4 }, { 0, -5 }, {} },
             Case { "a window at the integer limit", { 4, 4, 24, 4 }, { 0x7FFFFFFF, 0x7FFFFFFF },
                 { 4, 4, 24, 4 } },
         }) {
        // The cases share one loop, so this labels any failure with the case's description.
        SCOPED_TRACE(c.what);
        FrameExtents fitting = FrameFittingIn(c.frame, c.outer);
        EXPECT_EQ(fitting.left, c.fitting.left);
        EXPECT_EQ(fitting.right, c.fitting.right);
        EXPECT_EQ(fitting.top, c.fitting.top);
        EXPECT_EQ(fitting.bottom, c.fitting.bottom);
    }
}
