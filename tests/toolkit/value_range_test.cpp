// SPDX-License-Identifier: MIT
#include "toolkit/value_range.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using toolkit::ValueRange;

// Max is set before Min, and the position last, so the position is clamped into the final bounds.
ValueRange RangeOf(int min, int max, int position = 0)
{
    ValueRange range;
    range.SetMax(max);
    range.SetMin(min);
    range.SetPosition(position);
    return range;
}

TEST(ValueRange, BoundsFollowEachOtherAndThePositionStaysInside)
{
    struct Case {
        const char* what;
        int min, max, position;
        bool (*change)(ValueRange&);
        int want_min, want_max, want_position;
        bool want_moved;
    };
    // Each change returns whether the position moved. For example, SetMax(5) on 10..1000 at 500
    // drags Min down to 5 and the position to 5, so it returns true.
    const Case cases[] = {
        { "Max below Min drags Min along", 10, 1000, 500, [](ValueRange& r) { return r.SetMax(5); }, 5, 5, 5,
            true },
        { "Min above Max drags Max along", 10, 1000, 500, [](ValueRange& r) { return r.SetMin(2000); }, 2000,
            2000, 2000, true },
        { "Min raised past the position", 0, 1000, 0, [](ValueRange& r) { return r.SetMin(10); }, 10, 1000,
            10, true },
        { "Max raised leaves the position", 10, 100, 50, [](ValueRange& r) { return r.SetMax(1000); }, 10,
            1000, 50, false },
        { "the whole int range", 0, 0, 0,
            [](ValueRange& r) {
                // With Min set first from 0..0, neither call moves the position 0, so the whole
                // int range is reached without a move.
                r.SetMin(INT_MIN);
                return r.SetMax(INT_MAX);
            },
            INT_MIN, INT_MAX, 0, false },
        { "a position beyond the top clamps", 10, 1000, 10,
            [](ValueRange& r) { return r.SetPosition(INT_MAX); }, 10, 1000, 1000, true },
        { "a position below the bottom clamps", 10, 1000, 500,
            [](ValueRange& r) { return r.SetPosition(INT_MIN); }, 10, 1000, 10, true },
        { "the same position is no change", 10, 1000, 500, [](ValueRange& r) { return r.SetPosition(500); },
            10, 1000, 500, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueRange range = RangeOf(c.min, c.max, c.position);
        EXPECT_EQ(c.change(range), c.want_moved);
        EXPECT_EQ(range.Min(), c.want_min);
        EXPECT_EQ(range.Max(), c.want_max);
        EXPECT_EQ(range.Position(), c.want_position);
    }
}

TEST(ValueRange, StepsClampWithoutOverflowing)
{
    struct Case {
        int min, max, position, steps, size, want;
    };
    // Stepped gives the position plus steps times size, clamped into min..max. For example, 169 -
    // 2 = 167, and 11 - 2 clamps to 10. INT_MAX - 1 + INT_MAX and 0 - 3 * INT_MAX would overflow
    // int, yet they still clamp to INT_MAX and INT_MIN.
    const Case cases[] = {
        { 10, 1000, 169, 1, 1, 170 },
        { 10, 1000, 169, 1, 2, 171 },
        { 10, 1000, 169, -1, 2, 167 },
        { 10, 1000, 11, -1, 2, 10 },
        { 10, 1000, 999, 1, 2, 1000 },
        { INT_MIN, INT_MAX, INT_MAX - 1, 1, INT_MAX, INT_MAX },
        { INT_MIN, INT_MAX, INT_MIN + 1, -1, INT_MAX, INT_MIN },
        { INT_MIN, INT_MAX, 0, -3, INT_MAX, INT_MIN },
    };
    for (const Case& c : cases) {
        ValueRange range = RangeOf(c.min, c.max, c.position);
        EXPECT_EQ(range.Stepped(c.steps, c.size), c.want)
            << c.position << " + " << c.steps << " x " << c.size;
    }
}

TEST(ThumbGeometry, MapsPositionsAndOffsetsBothWays)
{
    struct Case {
        int min, max, travel, position, offset;
    };
    // Each position's thumb offset, and the position that offset reads back as.
    const Case cases[] = {
        { 10, 1000, 150, 10, 0 },
        { 10, 1000, 150, 1000, 150 },
        { 10, 1000, 150, 505, 75 },
        { 0, 10, 100, 3, 30 },
        { 0, 3, 10, 1, 3 }, // 3.33 rounds down
        { 0, 3, 10, 2, 7 }, // 6.67 rounds up
        { INT_MIN, INT_MAX, 1000, INT_MIN, 0 },
        { INT_MIN, INT_MAX, 1000, INT_MAX, 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.min << ".." << c.max << " over " << c.travel << " px, at " << c.position);
        ValueRange range = RangeOf(c.min, c.max);
        EXPECT_EQ(toolkit::ThumbOffset(range, c.position, c.travel), c.offset);
        // The reverse mapping is checked only when no two positions share a pixel, that is, when
        // the span is at most the travel. The span is taken in int64_t because INT_MAX - INT_MIN
        // overflows int.
        if (int64_t(c.max) - c.min <= c.travel) {
            EXPECT_EQ(toolkit::PositionAtThumbOffset(range, c.offset, c.travel), c.position);
        }
    }
    ValueRange range = RangeOf(10, 1000);
    // Offsets past either end give that end; no travel or no span has one place only.
    EXPECT_EQ(toolkit::PositionAtThumbOffset(range, -40, 150), 10);
    EXPECT_EQ(toolkit::PositionAtThumbOffset(range, 400, 150), 1000);
    EXPECT_EQ(toolkit::PositionAtThumbOffset(range, 40, 0), 10);
    EXPECT_EQ(toolkit::ThumbOffset(range, 500, 0), 0);
    EXPECT_EQ(toolkit::ThumbOffset(RangeOf(7, 7), 7, 150), 0);
}

}
