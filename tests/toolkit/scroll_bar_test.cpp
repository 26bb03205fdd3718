// SPDX-License-Identifier: MIT
#include "tests/support/headless_app.h"
#include "tests/support/test_form.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/scroll_layout.h"

#include <gtest/gtest.h>

using test_support::HeadlessApp;
using test_support::TTestForm;

namespace {

TEST(NeededScrollBars, ShowWhileTheContentReachesPastTheClient)
{
    constexpr int t = 17; // a bar's thickness at 96 dpi
    struct Case {
        platform::Size content, client;
        toolkit::ScrollBarsNeeded need;
    };
    // A bar of thickness t takes room from the other direction. Content 481 wide needs the
    // horizontal bar, which leaves 447 - 17 = 430 of height. A height of 431 then needs the
    // vertical bar too, but 430 does not. Content that only fits exactly needs no bar.
    const Case cases[] = {
        { { 297, 313 }, { 480, 447 }, { false, false } },
        { { 480, 447 }, { 480, 447 }, { false, false } },
        { { 481, 300 }, { 480, 447 }, { true, false } },
        { { 300, 448 }, { 480, 447 }, { false, true } },
        // A bar takes room from the other direction, which may then need its own bar too.
        { { 481, 447 - t + 1 }, { 480, 447 }, { true, true } },
        { { 481, 447 - t }, { 480, 447 }, { true, false } },
        { { 480 - t + 1, 448 }, { 480, 447 }, { true, true } },
        { { 1096, 1160 }, { 480, 447 }, { true, true } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolkit::NeededScrollBars(c.content, c.client, t), c.need)
            << c.content.width << " x " << c.content.height;
}

TEST(FormScrollBars, WorkWithTheMouse)
{
    HeadlessApp app;
    TTestForm form(&app.Application());
    form.Show();
    // Content 1000 high exceeds the form's client height, so the vertical bar must show. Process
    // handles the pending work before the bar is read.
    form.SetContentSide(1000);
    app.Process();
    TScrollBar& bar = form.VertScrollBar();
    ASSERT_TRUE(bar.Visible());
    Rect r = bar.BoundsRect();
    // Five pixels above the bar's bottom lies inside its down arrow.
    platform::Point down_arrow { r.x + r.width / 2, r.Bottom() - 5 };

    app.ButtonDown(form, down_arrow);
    app.ButtonUp(form, down_arrow);
    app.Process();
    EXPECT_EQ(bar.Position(), TScrollBar::Increment);

    // Holding the arrow repeats.
    app.ButtonDown(form, down_arrow);
    app.Process();
    // The button is held for a second, so more than five increments show that the press repeats.
    app.Wait(std::chrono::milliseconds(1000));
    app.ButtonUp(form, down_arrow);
    app.Process();
    int held = bar.Position();
    EXPECT_GT(held, 5 * TScrollBar::Increment);

    // A click in the track below the thumb pages by the visible height.
    platform::Point track { r.x + r.width / 2, r.Bottom() - 30 };
    app.ButtonDown(form, track);
    app.ButtonUp(form, track);
    app.Process();
    // Paging is expected to be by the bar's own height, capped at MaxPosition.
    EXPECT_EQ(bar.Position(), std::min(held + r.height, bar.MaxPosition()));

    // Dragging the thumb to the top scrolls back to the start.
    bar.SetPosition(bar.MaxPosition() / 2);
    app.Process();
    // The thumb's middle is estimated as the centre of the track between two 17 px arrows, with
    // the position at half. Presses are tried every 4 px within 40 px of it, each dragged far
    // above the form, until one takes hold of the thumb and scrolls to 0.
    int thumb_y = r.y + 17 + (r.height - 2 * 17) / 2;
    for (int y = thumb_y - 40; y < thumb_y + 40; y += 4) {
        app.ButtonDown(form, { r.x + 8, y });
        app.Motion(form, { r.x + 8, -500 });
        app.ButtonUp(form, { r.x + 8, -500 });
        app.Process();
        if (bar.Position() == 0)
            break;
    }
    EXPECT_EQ(bar.Position(), 0);
}

TEST(FormScrollBars, TheThumbShowsWhileItIsHeld)
{
    HeadlessApp app;
    TTestForm form(&app.Application());
    form.Show();
    form.SetContentSide(1000);
    app.Process();
    Rect r = form.VertScrollBar().BoundsRect();
    // 10 px below the top arrow, where the thumb sits while the position is at its start.
    platform::Point thumb { r.x + r.width / 2, r.y + form.VertScrollBar().Thickness() + 10 };
    auto& window = HeadlessApp::WindowOf(form);
    uint32_t idle = window.PresentedPixel(thumb.x, thumb.y);
    app.ButtonDown(form, thumb);
    app.Process();
    uint32_t held = window.PresentedPixel(thumb.x, thumb.y);
    EXPECT_NE(held, idle);
    app.ButtonUp(form, thumb);
    app.Process();
    EXPECT_EQ(window.PresentedPixel(thumb.x, thumb.y), idle);
}

}
