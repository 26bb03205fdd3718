// SPDX-License-Identifier: MIT
// The scrolled area on its own, without a window or an application: the bar
// layout as a pure function, and a small tree painted, hit and invalidated
// through a moved content origin.

#include "toolkit/graphics/canvas.h"
#include "toolkit/scrolled_area.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using toolkit::LayOutScrollBars;
using toolkit::ScrollLayout;

TEST(ScrollLayout, PlacesTheBarsTheCornerAndTheVisiblePart)
{
    constexpr int t = 17; // a bar's thickness at 96 dpi
    struct Case {
        const char* what;
        platform::Size extent, client;
        platform::Point offset;
        ScrollLayout layout;
    };
    // In the second case, 1000 > 480 brings the horizontal bar, leaving 447 - 17 = 430 rows; 300
    // fits in them, so there is no vertical bar. The x offset is held to 1000 - 480 = 520. In the
    // fourth case, 481 > 480 brings the horizontal bar, whose 430 rows are less than 431, so the
    // vertical bar follows; -5 clamps to 0 and 3 clamps to 431 - 430 = 1.
    const Case cases[] = {
        { "content that fits shows from its start whatever the offset", { 480, 447 }, { 480, 447 },
            { 50, 60 },
            { { false, false }, { 0, 447, 480, t }, { 480, 0, t, 447 }, {}, { 0, 0, 480, 447 } } },
        { "one bar scrolls one way only, up to the far edge", { 1000, 300 }, { 480, 447 }, { 600, 50 },
            { { true, false }, { 0, 430, 480, t }, { 480, 0, t, 430 }, {}, { 520, 0, 480, 430 } } },
        { "at the far corner the content's far edges meet the bars", { 1096, 1160 }, { 480, 447 },
            { 100000, 100000 },
            { { true, true }, { 0, 430, 463, t }, { 463, 0, t, 430 }, { 463, 430, t, t },
                { 633, 730, 463, 430 } } },
        { "the horizontal bar brings the vertical one; a negative offset is the start", { 481, 431 },
            { 480, 447 }, { -5, 3 },
            { { true, true }, { 0, 430, 463, t }, { 463, 0, t, 430 }, { 463, 430, t, t },
                { 0, 1, 463, 430 } } },
        { "a client smaller than the bars shows nothing of the content", { 100, 100 }, { 10, 10 },
            { 500, 500 },
            { { true, true }, { 0, -7, -7, t }, { -7, 0, t, -7 }, { -7, -7, t, t }, { 99, 99, 0, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollLayout layout = LayOutScrollBars(c.extent, c.client, c.offset, t);
        EXPECT_EQ(layout.bars, c.layout.bars);
        EXPECT_EQ(layout.horizontal, c.layout.horizontal);
        EXPECT_EQ(layout.vertical, c.layout.vertical);
        EXPECT_EQ(layout.corner, c.layout.corner);
        EXPECT_EQ(layout.visible, c.layout.visible);
    }
}

/// A root that keeps what was invalidated instead of painting it.
class RecordingArea : public TScrolledArea {
public:
    using TScrolledArea::TScrolledArea;
    // Collects the rectangles in the area's own coordinates, so the tests can read what a change
    // asked to have repainted.
    void InvalidateRect(const Rect& area) override { invalidated.push_back(area); }
    std::vector<Rect> invalidated;
};

// A leaf that fills its whole bounds with one colour and reports itself opaque.
class Block : public TControl {
public:
    Block(TComponent* owner, TColor colour)
        : TControl(owner)
        , m_colour(colour)
    {
    }
    void Paint(TCanvas& canvas) override { canvas.FillRect({ 0, 0, Width(), Height() }, m_colour); }
    bool IsOpaque() const override { return true; }

private:
    TColor m_colour;
};

// A 200 x 150 area whose content reaches to (400, 160): a wide block along the
// bottom, and a panel holding a small block, scrolled to (200, 5).
class ScrolledTree : public testing::Test {
protected:
    static constexpr TColor k_wide = 0x00AA00, k_inner = 0xAA0000;

    // Content reaches (400, 160) against a 200 x 150 client, so both bars show. The list is
    // cleared last, so each test sees only the invalidations it causes itself.
    ScrolledTree()
    {
        area.SetBounds(0, 0, 200, 150);
        wide->SetParent(&area);
        wide->SetBounds(0, 100, 400, 60);
        panel->SetParent(&area);
        panel->SetBounds(250, 20, 100, 60);
        inner->SetParent(panel);
        inner->SetBounds(10, 10, 20, 20);
        area.HorzScrollBar().SetPosition(200);
        area.VertScrollBar().SetPosition(5);
        area.invalidated.clear();
    }

    // The area is declared first, so it exists before the members below create their controls with
    // it as owner. The inner block is owned by the area but parented to the panel.
    RecordingArea area { nullptr };
    Block* wide { TComponent::Create<Block>(&area, k_wide) };
    TWinControl* panel { TComponent::Create<TWinControl>(&area) };
    Block* inner { TComponent::Create<Block>(&area, k_inner) };
};

TEST_F(ScrolledTree, TheBarsStayAtTheEdgesWhileTheContentMoves)
{
    // 150 - 17 = 133 and 200 - 17 = 183.
    EXPECT_EQ(area.HorzScrollBar().BoundsRect(), (Rect { 0, 133, 183, 17 }));
    EXPECT_EQ(area.VertScrollBar().BoundsRect(), (Rect { 183, 0, 17, 133 }));
    EXPECT_EQ(area.ChildArea(), (Rect { 0, 0, 183, 133 }));
    // The panel's (250, 20) less the offset (200, 5) gives (50, 15); the inner block adds its own
    // (10, 10) to that.
    EXPECT_EQ(area.PlacedBounds(*panel), (Rect { 50, 15, 100, 60 }));
    EXPECT_EQ(area.PositionOf(*inner), (Point { 60, 25 }));
}

TEST_F(ScrolledTree, HitsTheBarsFirstAndTheInnermostControlUnderThePoint)
{
    struct Case {
        Point at;
        const TControl* hit;
    };
    // With the panel at (50, 15) and the inner block at (60, 25), both 20 wide, (65, 30) falls
    // inside the inner block. The wide block is placed at y 95, and the bars start at x 183 and y
    // 133.
    const Case cases[] = {
        { { 65, 30 }, inner },
        { { 55, 18 }, panel },
        { { 10, 120 }, wide },
        // The wide block reaches under the horizontal bar, which is hit instead.
        { { 10, 140 }, &area.HorzScrollBar() },
        { { 190, 50 }, &area.VertScrollBar() },
        { { 5, 5 }, nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(area.ControlAt(c.at), c.hit) << c.at.x << ", " << c.at.y;
}

TEST_F(ScrolledTree, PaintsTheContentClippedToTheChildAreaAndTheFrameOnTop)
{
    // 32-bit pixels with a row stride of 200 * 4 bytes; the reads below mask off the top byte.
    std::vector<uint32_t> pixels(200 * 150);
    platform::PixelBuffer buffer { reinterpret_cast<uint8_t*>(pixels.data()), 200, 150, 200 * 4 };
    {
        TCanvas canvas(buffer);
        canvas.ClipTo({ 0, 0, 200, 150 });
        area.PaintTree(canvas);
    }
    auto at = [&](int x, int y) { return pixels[size_t(y) * 200 + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(65, 30), toolkit::ColorToRGB(k_inner));
    // Row 132 is the last one above the horizontal bar. (190, 120) lies on the vertical bar, and
    // (190, 140) on the square both bars leave at 183..200 x 133..150.
    EXPECT_EQ(at(10, 132), toolkit::ColorToRGB(k_wide));
    EXPECT_NE(at(100, 140), toolkit::ColorToRGB(k_wide)) << "the bar covers the content";
    EXPECT_NE(at(190, 120), toolkit::ColorToRGB(k_wide));
    EXPECT_EQ(at(190, 140), toolkit::ColorToRGB(clBtnFace)) << "the corner";
}

TEST_F(ScrolledTree, InvalidatesThroughTheOriginAndScrollingRepaintsTheContent)
{
    // Moving the inner block from x 10 to 12 invalidates both its old place and its new one.
    inner->SetBounds(12, 10, 20, 20);
    EXPECT_EQ(area.invalidated, (std::vector<Rect> { { 60, 25, 20, 20 }, { 62, 25, 20, 20 } }));
    area.invalidated.clear();
    // The wide block at (0, 95), 400 x 60, is cut to 183 wide and 133 - 95 = 38 high.
    wide->Invalidate();
    EXPECT_EQ(area.invalidated, (std::vector<Rect> { { 0, 95, 183, 38 } })) << "clipped to the child area";
    area.invalidated.clear();
    // Scrolling invalidates the bar and then the whole child area. The panel moves to x 250 - 100
    // = 150, so the inner block ends up at 150 + 12 = 162.
    area.HorzScrollBar().SetPosition(100);
    EXPECT_EQ(area.invalidated, (std::vector<Rect> { { 0, 133, 183, 17 }, { 0, 0, 183, 133 } }));
    EXPECT_EQ(area.PositionOf(*inner), (Point { 162, 25 }));
}

}

TEST_F(ScrolledTree, TheWheelScrollsByItsPartOfANotchAndShiftTurnsItSideways)
{
    // Three lines of the bars' line step a notch.
    const int notch = 3 * TScrollBar::Increment * 2;
    struct Case {
        const char* what;
        WheelTurn turn;
        uint32_t modifiers;
        Point position; // from (200, 5)
    };
    // The vertical position can go no further than 160 - 133 = 27, so a full notch down stops
    // there.
    const Case cases[] = {
        { "a quarter of a notch down", { 0, 0.25 }, 0, { 200, 5 + notch / 4 } },
        { "a notch down stops at the far edge", { 0, 1 }, 0, { 200, 160 - 133 } },
        { "half a notch up stops at the start", { 0, -0.5 }, 0, { 200, 0 } },
        { "half a notch left", { -0.5, 0 }, 0, { 200 - notch / 2, 5 } },
        { "Shift turns down into right", { 0, 0.25 }, platform::Modifier::Shift, { 200 + notch / 4, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        area.HorzScrollBar().SetPosition(200);
        area.VertScrollBar().SetPosition(5);
        EXPECT_TRUE(area.MouseWheel(c.turn, c.modifiers));
        EXPECT_EQ((Point { area.HorzScrollBar().Position(), area.VertScrollBar().Position() }), c.position);
    }
    // Content that fits leaves the wheel to whoever else wants it.
    area.SetBounds(0, 0, 500, 500);
    EXPECT_FALSE(area.MouseWheel({ 0, 1 }, 0));
}

TEST_F(ScrolledTree, PartsOfAPixelGatherSoThatASlowScrollMovesAndGoesNoFurtherThanTurned)
{
    // The least turn a Windows wheel message carries, 1/120 of a notch, is less than half a pixel.
    const WheelTurn least { 1.0 / 120, 0 };
    const WheelTurn least_back { -1.0 / 120, 0 };
    area.HorzScrollBar().SetPosition(0);
    for (int i = 0; i < 120; ++i)
        area.MouseWheel(least, 0);
    EXPECT_EQ(area.HorzScrollBar().Position(), 3 * TScrollBar::Increment * 2) << "a notch in 120 parts";
    for (int i = 0; i < 120; ++i)
        area.MouseWheel(least_back, 0);
    EXPECT_EQ(area.HorzScrollBar().Position(), 0) << "and back as far";

    // Turns no position can follow stop at the edge or change nothing.
    EXPECT_TRUE(area.MouseWheel({ 1e300, 0 }, 0));
    EXPECT_EQ(area.HorzScrollBar().Position(), 400 - 183);
    area.MouseWheel({ std::numeric_limits<double>::quiet_NaN(), 0 }, 0);
    EXPECT_EQ(area.HorzScrollBar().Position(), 400 - 183);
    // Nor does a NaN spoil the parts gathered after it: three least turns make a pixel.
    for (int i = 0; i < 3; ++i)
        area.MouseWheel(least_back, 0);
    EXPECT_EQ(area.HorzScrollBar().Position(), 400 - 183 - 1);
}
