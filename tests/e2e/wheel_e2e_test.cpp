// SPDX-License-Identifier: MIT
// The real program's wheel, turned by the X server's own pointer: over the
// slider and with Ctrl it pages the slider, so the picture grows and shrinks by
// the page step, and the window stays where it was; elsewhere it scrolls.

#include "tests/e2e/x_session.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t k_button_face = 0xF0F0F0;
constexpr uint32_t k_scroll_thumb = 0xCDCDCD;
constexpr int k_wheel_up = 4, k_wheel_down = 5, k_wheel_left = 6, k_wheel_right = 7;

// The window made small enough that the picture, 169 x 169 at (96, 160), needs
// the vertical bar but not the horizontal one, so a wheel turn could scroll it.
class WheelOverTheWindow : public testing::Test {
protected:
    static constexpr int k_client_width = 320, k_client_height = 300;
    static constexpr int k_bar = 17;
    static constexpr int k_page_step = 2;

    WheelOverTheWindow()
    {
        session.Start(ZOOM_BINARY);
        window = session.WaitForWindow("Form1");
        session.Activate(window);
        session.Resize(window, k_client_width, k_client_height);
        if (!e2e::WaitUntil([&] { return Unscrolled() && HasSide(169); }))
            throw std::runtime_error("the window does not show the picture and the vertical bar");
    }

    /// The picture's right edge, in a row through it, is where its side puts it.
    bool HasSide(int side)
    {
        return session.Pixel(window, 96 + side - 1, 200) != k_button_face
            && session.Pixel(window, 96 + side, 200) == k_button_face;
    }

    /// The vertical bar's thumb starts right below its top arrow, and the picture's top edge
    /// is at 160, below the window's background: the content is where it was laid out.
    bool Unscrolled()
    {
        return session.Pixel(window, k_client_width - k_bar / 2, k_bar + 2) == k_scroll_thumb
            && session.Pixel(window, 120, 159) == k_button_face
            && session.Pixel(window, 120, 161) != k_button_face;
    }

    e2e::XSession session { {} };
    XWindow window { 0 };
};

TEST_F(WheelOverTheWindow, OverTheSliderItPagesTheSliderAndDoesNotScrollTheWindow)
{
    struct Turn {
        const char* what;
        int button;
        int notches;
        int side;
    };
    const Turn turns[] = {
        { "up raises it", k_wheel_up, 1, 169 + k_page_step },
        { "down lowers it", k_wheel_down, 3, 169 - 2 * k_page_step },
        { "right raises it", k_wheel_right, 2, 169 },
        { "left lowers it", k_wheel_left, 1, 169 - k_page_step },
    };
    // Over the slider's channel, right of its thumb.
    session.MovePointer(window, 200, 128);
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.what);
        session.Wheel(turn.button, turn.notches);
        EXPECT_TRUE(e2e::WaitUntil([&] { return HasSide(turn.side); }));
        EXPECT_TRUE(Unscrolled());
    }

    // Elsewhere the same wheel scrolls the window, and leaves the slider.
    session.MovePointer(window, 150, 250);
    session.Wheel(k_wheel_down, 1);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !Unscrolled(); })) << "the window scrolls";
    EXPECT_TRUE(HasSide(169 - k_page_step));
}

TEST_F(WheelOverTheWindow, WithCtrlOverThePictureItPagesTheSliderInsteadOfScrolling)
{
    session.MovePointer(window, 150, 250);
    session.Wheel(k_wheel_up, 2, "Control_L");
    EXPECT_TRUE(e2e::WaitUntil([&] { return HasSide(169 + 2 * k_page_step); }));
    session.Wheel(k_wheel_down, 3, "Control_L");
    EXPECT_TRUE(e2e::WaitUntil([&] { return HasSide(169 - k_page_step); }));
    EXPECT_TRUE(Unscrolled());
}

}
