// SPDX-License-Identifier: MIT
// The one coordinate limit: where values from outside are brought within it,
// and that edges computed from the extremes stay representable.

#include "platform/geometry.h"
#include "toolkit/label.h"
#include "toolkit/scroll_layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using platform::k_coordinate_limit;

// ClampedCoordinate brings any int into -k_coordinate_limit..k_coordinate_limit, while
// ClampedExtent brings it into 0..k_coordinate_limit, so a negative size becomes 0: INT_MIN gives
// position -k_coordinate_limit but size 0, and -1 gives position -1 but size 0.
TEST(CoordinateLimit, ClampsPositionsAndSizesAtItsBoundaries)
{
    struct Case {
        int value, position, size;
    };
    const Case cases[] = {
        { INT_MIN, -k_coordinate_limit, 0 },
        { -k_coordinate_limit - 1, -k_coordinate_limit, 0 },
        { -k_coordinate_limit, -k_coordinate_limit, 0 },
        { -1, -1, 0 },
        { 0, 0, 0 },
        { k_coordinate_limit, k_coordinate_limit, k_coordinate_limit },
        { k_coordinate_limit + 1, k_coordinate_limit, k_coordinate_limit },
        { INT_MAX, k_coordinate_limit, k_coordinate_limit },
    };
    for (const Case& c : cases) {
        // Streaming the input value makes a failing case name itself.
        EXPECT_EQ(platform::ClampedCoordinate(c.value), c.position) << c.value;
        EXPECT_EQ(platform::ClampedExtent(c.value), c.size) << c.value;
    }
}

// SetBounds clamps each argument on its own, as in the test above: positions to
// ±k_coordinate_limit and sizes to 0..k_coordinate_limit.
TEST(CoordinateLimit, KeepsAControlsEdgesInsideInt)
{
    struct Case {
        int left, top, width, height;
        platform::Rect bounds;
    };
    const Case cases[] = {
        { INT_MAX, INT_MAX, INT_MAX, INT_MAX,
            { k_coordinate_limit, k_coordinate_limit, k_coordinate_limit, k_coordinate_limit } },
        { INT_MIN, INT_MIN, INT_MIN, INT_MIN, { -k_coordinate_limit, -k_coordinate_limit, 0, 0 } },
        // The largest a description may state passes unchanged.
        { -platform::k_described_coordinate_limit, platform::k_described_coordinate_limit,
            platform::k_described_coordinate_limit, platform::k_described_coordinate_limit,
            { -platform::k_described_coordinate_limit, platform::k_described_coordinate_limit,
                platform::k_described_coordinate_limit, platform::k_described_coordinate_limit } },
    };
    for (const Case& c : cases) {
        // A new label for each case, so no earlier case's bounds can carry into this one.
        TLabel label(nullptr);
        label.SetBounds(c.left, c.top, c.width, c.height);
        EXPECT_EQ(label.BoundsRect(), c.bounds) << c.left;
    }
}

#if !defined(NDEBUG) || defined(ZOOM_CHECK_PRECONDITIONS)
// This test is built only when precondition checks are compiled in. EXPECT_DEATH runs the call in
// a child process and matches its error output against the quoted text, here for a negative
// thickness.
TEST(PreconditionDeathTest, AWrongCallEndsTheProgramSayingWhich)
{
    EXPECT_DEATH(
        toolkit::LayOutScrollBars({ 10, 10 }, { 5, 5 }, {}, -1), "precondition failed: thickness >= 0");
}
#endif

}
