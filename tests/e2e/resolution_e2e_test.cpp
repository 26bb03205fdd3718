// SPDX-License-Identifier: MIT
// The real program at the resolution the desktop sets (Xft.dpi): the scroll
// bars, the error box's stop sign, its button, spacing and focus rectangle,
// read back by their pixels, have their designed sizes at 96 dpi and twice
// them at 192.

#include "tests/e2e/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint32_t k_button_face = 0xF0F0F0;
constexpr uint32_t k_scroll_track = 0xE8E8E8;
constexpr uint32_t k_button = 0xE1E1E1;
constexpr uint32_t k_focused_button_frame = 0x0078D7;

struct Extent {
    int first { -1 };
    int last { -1 };
    int Length() const { return first < 0 ? 0 : last - first + 1; }
};

// A bar along the window's right (or bottom) edge: its thickness is the run of track pixels
// that ends at the edge, across the track just before the far arrow; the far arrow and the
// corner beyond it make the rest of the way to the far edge.
struct Bar {
    int thickness { 0 };
    int arrow_and_corner { 0 };
};

Bar VerticalBar(const e2e::Capture& capture)
{
    int right = capture.width - 1, y = capture.height - 1;
    while (y > 0 && capture.At(right - 1, y) != k_scroll_track)
        --y;
    int x = right;
    while (x >= 0 && capture.At(x, y) == k_scroll_track)
        --x;
    return { right - x, capture.height - 1 - y };
}

Bar HorizontalBar(const e2e::Capture& capture)
{
    int bottom = capture.height - 1, x = capture.width - 1;
    // The corner is right of the far arrow: start left of both vertical bar parts.
    while (x > 0 && capture.At(x, bottom - 1) != k_scroll_track)
        --x;
    int y = bottom;
    while (y >= 0 && capture.At(x, y) == k_scroll_track)
        --y;
    return { bottom - y, capture.width - 1 - x };
}

// The pixels of one colour's bounding box.
struct Box {
    Extent x, y;
};

Box BoundsOf(const e2e::Capture& capture, uint32_t colour)
{
    Box box;
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            if (capture.At(x, y) != colour)
                continue;
            box.x.first = box.x.first < 0 ? x : std::min(box.x.first, x);
            box.x.last = std::max(box.x.last, x);
            box.y.first = box.y.first < 0 ? y : box.y.first;
            box.y.last = y;
        }
    }
    return box;
}

struct Resolution {
    int dpi;
    int bar_thickness;
    int icon_size;
    int button_width;
    int button_height;
    int spacing;
    int focus_inset;
};

// 96 dpi gives the sizes the parts were designed at; 192, twice them.
const Resolution k_resolutions[] = {
    { 96, 17, 32, 75, 23, 12, 3 },
    { 192, 34, 64, 150, 46, 24, 6 },
};

}

TEST(Resolution, TheScrollBarsAndTheirArrowsFollowIt)
{
    for (const Resolution& r : k_resolutions) {
        SCOPED_TRACE(testing::Message() << r.dpi << " dpi");
        e2e::XSession session({ .dpi = r.dpi });
        session.Start(ZOOM_BINARY);
        XWindow window = session.WaitForWindow("Form1");
        // At side 1000 the picture reaches past the window both ways.
        session.Key(window, "End");
        Bar vertical, horizontal;
        EXPECT_TRUE(e2e::WaitUntil([&] {
            e2e::Capture capture = session.Read(window);
            vertical = VerticalBar(capture);
            horizontal = HorizontalBar(capture);
            return vertical.thickness == r.bar_thickness && horizontal.thickness == r.bar_thickness;
        })) << "the bars are "
            << vertical.thickness << " and " << horizontal.thickness << " px thick";
        EXPECT_EQ(vertical.arrow_and_corner, 2 * r.bar_thickness);
        EXPECT_EQ(horizontal.arrow_and_corner, 2 * r.bar_thickness);
    }
}

TEST(Resolution, TheErrorBoxsSignButtonSpacingAndFocusRectangleFollowIt)
{
    for (const Resolution& r : k_resolutions) {
        SCOPED_TRACE(testing::Message() << r.dpi << " dpi");
        e2e::XSession session({ .dpi = r.dpi });
        // A description the program cannot start on: the box comes up alone.
        session.Start(NO_IMAGE_BINARY);
        XWindow box = session.WaitForWindow("zoom_no_image");
        e2e::Capture capture;
        Box button;
        ASSERT_TRUE(e2e::WaitUntil([&] {
            capture = session.Read(box);
            button = BoundsOf(capture, k_focused_button_frame);
            return button.x.Length() > 0;
        })) << "the box is painted with its button focused";

        EXPECT_EQ(button.x.Length(), r.button_width);
        EXPECT_EQ(button.y.Length(), r.button_height);
        EXPECT_EQ(button.x.first, (capture.width - r.button_width) / 2) << "centred";
        EXPECT_EQ(capture.height - 1 - button.y.last, r.spacing) << "below the button";

        // The dotted rectangle is the first ink inside the button's frame, from its top and its left.
        enum class From { Top, Left };
        auto ink_inside = [&](From from) {
            int width = button.x.Length(), height = button.y.Length();
            for (int depth = 1; depth < height / 2; ++depth) {
                for (int along = 1; along < (from == From::Top ? width : height) - 1; ++along) {
                    int x = button.x.first + (from == From::Top ? along : depth);
                    int y = button.y.first + (from == From::Top ? depth : along);
                    if (capture.At(x, y) != k_button)
                        return depth;
                }
            }
            return -1;
        };
        EXPECT_EQ(ink_inside(From::Top), r.focus_inset);
        EXPECT_EQ(ink_inside(From::Left), r.focus_inset);

        // The sign, a disc with a rim, across its middle row and column, inside its square at the
        // spacing from the box's corner, and no narrower than the square less the rim.
        int centre = r.spacing + r.icon_size / 2;
        Extent across, down;
        for (int i = 0; i < r.spacing + r.icon_size + r.spacing / 2; ++i) {
            if (capture.At(i, centre) != k_button_face)
                across = { across.first < 0 ? i : across.first, i };
            if (capture.At(centre, i) != k_button_face)
                down = { down.first < 0 ? i : down.first, i };
        }
        for (const Extent& extent : { across, down }) {
            EXPECT_GE(extent.first, r.spacing);
            EXPECT_LT(extent.last, r.spacing + r.icon_size);
            EXPECT_GE(extent.Length(), r.icon_size - r.icon_size / 16);
        }
    }
}
