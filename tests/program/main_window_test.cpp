// SPDX-License-Identifier: MIT
#include "tests/support/headless_app.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <climits>

#include <algorithm>

using namespace std::chrono_literals;
namespace Key = platform::Key;
using test_support::HeadlessApp;

namespace {

// Test fixture that builds a HeadlessApp with the given options and creates Form1 in it before
// each test. The window stays hidden until Show is called, so a test that checks the stored layout
// (the first test below) must not call Show. The scaling tests build their own HeadlessApp with a
// dpi option instead of using this fixture.
class MainWindow : public testing::Test {
protected:
    // The app member is initialised before the body runs, so CreateForm works against a live
    // application; Form1 is usable from here on.
    explicit MainWindow(platform::HeadlessOptions options = {})
        : app(options)
    {
        app.Application().CreateForm(Form1);
    }

    void Show()
    {
        Form1->Show();
        // Processing after Show lets the show handler and the resize it triggers finish. Without
        // it, a test would read the position before it moves from 10 to 169.
        app.Process();
    }

    /// Counts TrackBar1Change runs, still running the real handler.
    int& CountChanges()
    {
        // The current handler is captured by value and still called, so TrackBar1Change keeps
        // squaring the box while it is counted. A later wrap on top, as in the setter test, keeps
        // the counting.
        TNotifyEvent handler = Form1->TrackBar1->OnChange;
        Form1->TrackBar1->OnChange = [this, handler](TObject* sender) {
            ++changes;
            handler(sender);
        };
        // The returned reference is the fixture's own counter, so callers can read it and reset it
        // with runs = 0 between cases.
        return changes;
    }

    /// The thumb's centre in the form's client coordinates.
    platform::Point ThumbCentre() const
    {
        // ThumbRect is relative to the slider, so the slider's Left and Top are added to reach
        // form coordinates. The channel-click test subtracts slider.Left() for the same reason.
        Rect thumb = Form1->TrackBar1->ThumbRect();
        return { Form1->TrackBar1->Left() + thumb.x + thumb.width / 2,
            Form1->TrackBar1->Top() + thumb.y + thumb.height / 2 };
    }

    int Side() const
    {
        // A box that is not square fails the current test, but the width is still returned so
        // later checks go on.
        EXPECT_EQ(Form1->Image1->Width(), Form1->Image1->Height());
        return Form1->Image1->Width();
    }

    HeadlessApp app;
    int changes { 0 };
};

// Before Show, the stored values hold as written: the position is 10 and the box 169 x 153. This
// shows that setting them while the form is read does not fire OnChange.
TEST_F(MainWindow, ReadingAppliesTheStoredValuesWithoutRunningTheChangeHandler)
{
    TTrackBar& slider = *Form1->TrackBar1;
    EXPECT_EQ(slider.Min(), 10);
    EXPECT_EQ(slider.Max(), 1000);
    EXPECT_EQ(slider.Position(), 10);
    EXPECT_EQ(slider.BoundsRect(), (Rect { 88, 112, 177, 45 }));
    // TrackBar1Change would have squared the box.
    EXPECT_EQ(Form1->Image1->BoundsRect(), (Rect { 96, 160, 169, 153 }));
    EXPECT_TRUE(Form1->Image1->Stretch());
    EXPECT_EQ(Form1->Label1->Caption(), "트랙바를 끌어주세요.");
    EXPECT_EQ(Form1->Label1->Left(), 96);
    EXPECT_EQ(Form1->Label1->Top(), 72);
    EXPECT_EQ(Form1->Caption(), "Form1");
    EXPECT_EQ(Form1->BoundsRect(), (Rect { 547, 132, 496, 486 }));
    EXPECT_FALSE(HeadlessApp::WindowOf(*Form1).IsVisible());
}

// The show handler takes the position from the box's designed width, 169. The change handler then
// squares the box to 169 x 169 at its stored origin.
TEST_F(MainWindow, OpensWithTheSliderAt169AndASquareBox)
{
    Show();
    EXPECT_EQ(Form1->TrackBar1->Position(), 169);
    EXPECT_EQ(Side(), 169);
    EXPECT_EQ(Form1->Image1->Left(), 96);
    EXPECT_EQ(Form1->Image1->Top(), 160);
    auto& window = HeadlessApp::WindowOf(*Form1);
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(window.OuterBounds(), (Rect { 547, 132, 496, 486 }));
    EXPECT_EQ(window.Title(), "Form1");
    EXPECT_TRUE(Form1->TrackBar1->Focused());
    // The application's own hidden window carries the title; every window carries the icon.
    EXPECT_EQ(app.Display().ApplicationTitle(), "zoom");
    ASSERT_EQ(window.IconSize(), (platform::Size { 32, 32 }));
    // At least one icon pixel must have an alpha byte (argb >> 24) of 0xFF, so the icon is not
    // wholly transparent.
    EXPECT_TRUE(std::any_of(
        window.Icon().begin(), window.Icon().end(), [](uint32_t argb) { return argb >> 24 == 0xFF; }));
}

// FormShow is called directly, without showing the window. Case 1200 x 200: 1200 clamps to Max
// 1000, so both position and side become 1000. Case 5 x 400: 5 clamps up to Min 10, the position
// already held.
TEST_F(MainWindow, TheShowHandlerSquaresTheDesignedBoxByItsWidth)
{
    struct Case {
        int width, height, side;
    };
    // A width that clamps to the position already held changes nothing, so the height decides.
    for (Case c :
        { Case { 169, 153, 169 }, Case { 300, 200, 300 }, Case { 1200, 200, 1000 }, Case { 5, 400, 400 } }) {
        // Resetting to 10 before each case keeps the previous case's position from carrying over.
        // The 5-wide case relies on it, since its clamped width must equal the held position.
        Form1->TrackBar1->SetPosition(10);
        Form1->Image1->SetBounds(96, 160, c.width, c.height);
        Form1->FormShow(Form1);
        EXPECT_EQ(Form1->TrackBar1->Position(), c.side) << c.width << " x " << c.height;
        EXPECT_EQ(Side(), c.side) << c.width << " x " << c.height;
    }
}

TEST_F(MainWindow, KeysMoveTheSliderAndTheBoxFollows)
{
    Show();
    struct Case {
        uint32_t key;
        int position;
    };
    // From 169, Right and Down add 1 and PageDown adds 2. Left and Up subtract 1 and PageUp
    // subtracts 2. Home and End go to Min 10 and Max 1000.
    for (Case c : { Case { Key::Right, 170 }, Case { Key::Down, 170 }, Case { Key::PageDown, 171 },
             Case { Key::PageUp, 167 }, Case { Key::Left, 168 }, Case { Key::Up, 168 },
             Case { Key::Home, 10 }, Case { Key::End, 1000 } }) {
        // Each case starts again from 169, and it is processed first so the box has followed
        // before the key is tapped.
        Form1->TrackBar1->SetPosition(169);
        app.Process();
        app.Tap(*Form1, c.key);
        EXPECT_EQ(Form1->TrackBar1->Position(), c.position) << "key " << std::hex << c.key;
        EXPECT_EQ(Side(), c.position) << "key " << std::hex << c.key;
    }
}

TEST_F(MainWindow, PositionRuleFiresInsideTheSetterOnlyOnChange)
{
    Show();
    int& count = CountChanges();
    int side_inside = 0;
    TNotifyEvent counting = Form1->TrackBar1->OnChange;
    // This second wrap records the box's width while the handler runs, which shows that the box
    // has already been resized inside the setter.
    Form1->TrackBar1->OnChange = [&](TObject* sender) {
        counting(sender);
        side_inside = Form1->Image1->Width();
    };

    Form1->TrackBar1->SetPosition(500);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(side_inside, 500) << "the handler ran before the setter returned";
    Form1->TrackBar1->SetPosition(500);
    EXPECT_EQ(count, 1) << "an unchanged position fires nothing";
    // Out-of-range values clamp and still count as changes. 5000 becomes 1000 (count 2), and -3
    // becomes 10 (count 3).
    Form1->TrackBar1->SetPosition(5000);
    EXPECT_EQ(Form1->TrackBar1->Position(), 1000);
    Form1->TrackBar1->SetPosition(-3);
    EXPECT_EQ(Form1->TrackBar1->Position(), 10);
    EXPECT_EQ(count, 3);
}

TEST_F(MainWindow, UserStepsFireEvenWhenThePositionStays)
{
    Show();
    int& count = CountChanges();
    // From 169, the first Home moves to 10. The second Home and the Left leave the position at
    // Min, yet each still fires, unlike an unchanged SetPosition.
    app.Tap(*Form1, Key::Home);
    app.Tap(*Form1, Key::Home);
    app.Tap(*Form1, Key::Left);
    EXPECT_EQ(Form1->TrackBar1->Position(), 10);
    // Each press fires, and each release ends the move with one more.
    EXPECT_EQ(count, 6);
}

TEST_F(MainWindow, DraggingTheThumbFollowsThePointerLive)
{
    Show();
    int& count = CountChanges();
    platform::Point start = ThumbCentre();
    // Pressing the thumb alone fires nothing: after four motions the count is exactly 4, one for
    // each motion.
    app.ButtonDown(*Form1, start);
    app.Process();
    std::vector<int> seen;
    for (int dx : { 10, 20, 40, 80 }) {
        app.Motion(*Form1, { start.x + dx, start.y });
        app.Process();
        seen.push_back(Form1->TrackBar1->Position());
        EXPECT_EQ(Side(), Form1->TrackBar1->Position());
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // 80 pixels of motion carry the position more than 400 steps past 169.
    EXPECT_GT(seen.back(), 169 + 400);
    EXPECT_EQ(count, 4);
    // The pointer may leave the slider: the drag goes on, clamped to the end.
    app.Motion(*Form1, { start.x + 2000, start.y + 300 });
    app.ButtonUp(*Form1, { start.x + 2000, start.y + 300 });
    app.Process();
    EXPECT_EQ(Form1->TrackBar1->Position(), 1000);
    // The last motion and the release each fire once more, giving 4 + 2 = 6.
    EXPECT_EQ(count, 6);
}

TEST_F(MainWindow, PressingAndReleasingTheThumbStillRunsTheHandler)
{
    Show();
    int& count = CountChanges();
    app.ButtonDown(*Form1, ThumbCentre());
    app.ButtonUp(*Form1, ThumbCentre());
    app.Process();
    // With no motion, the press fires nothing and the release fires once. The position stays 169,
    // so the box keeps its size.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Side(), 169);
}

TEST_F(MainWindow, AChannelClickPagesAndRepeatsUntilTheThumbReachesThePointer)
{
    Show();
    TTrackBar& slider = *Form1->TrackBar1;
    // The click lands 20 pixels right of the slider's middle, in the channel to the right of the
    // thumb at 169.
    platform::Point target { slider.Left() + slider.Width() / 2 + 20, ThumbCentre().y };
    app.ButtonDown(*Form1, target);
    app.Process();
    // The first page step is +2, the same as PageDown: 169 becomes 171.
    EXPECT_EQ(slider.Position(), 171);
    app.Wait(400ms);
    int paging = slider.Position();
    EXPECT_GT(paging, 171) << "holding the button repeats";
    // After a long hold, paging has stopped with the thumb under the pointer. The wait of 1s that
    // follows checks that it does not move again.
    app.Wait(30s);
    int reached = slider.Position();
    Rect thumb = slider.ThumbRect();
    EXPECT_TRUE(thumb.Contains({ target.x - slider.Left(), thumb.y })) << "stops under the pointer";
    app.Wait(1s);
    EXPECT_EQ(slider.Position(), reached);
    app.ButtonUp(*Form1, target);
    app.Process();
    EXPECT_EQ(Side(), reached);
}

TEST_F(MainWindow, ScrollBarsComeWithALargeBoxAndGoWithASmallOne)
{
    Show();
    EXPECT_FALSE(Form1->HorzScrollBar().Visible());
    EXPECT_FALSE(Form1->VertScrollBar().Visible());

    app.Tap(*Form1, Key::End);
    ASSERT_TRUE(Form1->HorzScrollBar().Visible());
    ASSERT_TRUE(Form1->VertScrollBar().Visible());
    // With the position at 1000 the box spans 96 + 1000 = 1096 across and 160 + 1000 = 1160 down.
    // The bars' ranges equal those far edges.
    EXPECT_EQ(Form1->HorzScrollBar().Range(), 1096);
    EXPECT_EQ(Form1->VertScrollBar().Range(), 1160);

    // At the far corner the box's bottom-right pixel sits just inside the bars.
    Form1->HorzScrollBar().SetPosition(100000);
    Form1->VertScrollBar().SetPosition(100000);
    app.Process();
    // The box's edges in client coordinates are its content edges minus the scroll offsets.
    int right = 1096 - Form1->HorzScrollBar().Position();
    int bottom = 1160 - Form1->VertScrollBar().Position();
    EXPECT_EQ(right, Form1->ClientWidth() - Form1->VertScrollBar().Thickness());
    EXPECT_EQ(bottom, Form1->ClientHeight() - Form1->HorzScrollBar().Thickness());
    auto& window = HeadlessApp::WindowOf(*Form1);
    EXPECT_EQ(window.PresentedPixel(right - 1, bottom - 1), 0x000000u) << "the picture's black corner";

    app.Tap(*Form1, Key::Home);
    EXPECT_FALSE(Form1->HorzScrollBar().Visible());
    EXPECT_FALSE(Form1->VertScrollBar().Visible());
    // At Min the box is 10 x 10 at (96, 160), so (300, 400) shows the form's own face colour.
    EXPECT_EQ(window.PresentedPixel(300, 400), toolkit::ColorToRGB(clBtnFace));
}

TEST_F(MainWindow, ResizingTheWindowPastTheFarEdgesRemovesTheBars)
{
    Show();
    app.Tap(*Form1, Key::End);
    auto& window = HeadlessApp::WindowOf(*Form1);
    // 1200 x 1200 holds the box's 1096 x 1160 extent, so neither bar is needed.
    window.ResizeClient({ 1200, 1200 });
    app.Process();
    EXPECT_FALSE(Form1->HorzScrollBar().Visible());
    EXPECT_FALSE(Form1->VertScrollBar().Visible());
    // A height of 1100 is under 1160, so the vertical bar shows. The width left beside it is still
    // over 1096, so no horizontal bar.
    window.ResizeClient({ 1200, 1100 });
    app.Process();
    EXPECT_TRUE(Form1->VertScrollBar().Visible());
    EXPECT_FALSE(Form1->HorzScrollBar().Visible());
    // A width of 1090 is under 1096, so the horizontal bar shows too.
    window.ResizeClient({ 1090, 1100 });
    app.Process();
    EXPECT_TRUE(Form1->HorzScrollBar().Visible());
}

TEST_F(MainWindow, TheWheelScrollsWhenABarIsShown)
{
    Show();
    app.Tap(*Form1, Key::End);
    app.ButtonDown(*Form1, { 200, 200 }, platform::Button::WheelDown);
    app.Process();
    EXPECT_GT(Form1->VertScrollBar().Position(), 0);
    EXPECT_EQ(Form1->HorzScrollBar().Position(), 0);
    // The event is built by hand so that it can carry the Shift modifier. With Shift, the wheel
    // scrolls across instead of down.
    app.Post(*Form1,
        { .kind = platform::EventKind::ButtonDown,
            .position = { 200, 200 },
            .modifiers = platform::Modifier::Shift,
            .button = platform::Button::WheelDown });
    app.Process();
    EXPECT_GT(Form1->HorzScrollBar().Position(), 0);
}

TEST_F(MainWindow, TheWheelOverTheSliderOrWithCtrlPagesTheSliderInsteadOfScrolling)
{
    Show();
    // A box larger than the window, so that both bars show and a scroll would be seen.
    Form1->TrackBar1->SetPosition(500);
    app.Process();
    ASSERT_TRUE(Form1->VertScrollBar().Visible());
    ASSERT_TRUE(Form1->HorzScrollBar().Visible());
    platform::Point slider { Form1->TrackBar1->Left() + 20, Form1->TrackBar1->Top() + 5 };
    platform::Point elsewhere { 20, 300 };
    // The Ctrl cases use a point over no control, so the result comes from the modifier and not
    // from the slider being under the pointer.
    ASSERT_EQ(Form1->ControlAt(elsewhere), nullptr);
    struct Case {
        const char* what;
        platform::Point at;
        uint32_t modifiers;
        int button;
        int position; // after the notch, from 500
    };
    const Case k_cases[] = {
        { "up over the slider", slider, 0, platform::Button::WheelUp, 502 },
        { "down over the slider", slider, 0, platform::Button::WheelDown, 498 },
        { "right over the slider", slider, 0, platform::Button::WheelRight, 502 },
        { "left over the slider", slider, 0, platform::Button::WheelLeft, 498 },
        { "Shift and up over the slider", slider, platform::Modifier::Shift, platform::Button::WheelUp, 502 },
        { "Ctrl and up elsewhere", elsewhere, platform::Modifier::Control, platform::Button::WheelUp, 502 },
        { "Ctrl and down elsewhere", elsewhere, platform::Modifier::Control, platform::Button::WheelDown,
            498 },
    };
    int& runs = CountChanges();
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.what);
        // SetPosition(500) itself fires when the previous case left 498 or 502. The counter is
        // therefore cleared after it, not before.
        Form1->TrackBar1->SetPosition(500);
        runs = 0;
        app.Post(*Form1,
            { .kind = platform::EventKind::ButtonDown,
                .position = c.at,
                .modifiers = c.modifiers,
                .button = c.button });
        app.Process();
        // Up and right add 2, and down and left subtract 2, as a page step does. Shift over the
        // slider still pages and does not scroll.
        EXPECT_EQ(Form1->TrackBar1->Position(), c.position);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(Side(), c.position);
        EXPECT_EQ(Form1->VertScrollBar().Position(), 0);
        EXPECT_EQ(Form1->HorzScrollBar().Position(), 0);
    }
}

TEST_F(MainWindow, TheWheelOnTheSliderAtAnEndIsStillAMoveThatTheRuleClamps)
{
    Show();
    Form1->TrackBar1->SetPosition(11);
    int& runs = CountChanges();
    platform::Point slider { Form1->TrackBar1->Left() + 20, Form1->TrackBar1->Top() + 5 };
    // From 11, a page down would reach 9; it clamps to Min 10 and fires once.
    app.ButtonDown(*Form1, slider, platform::Button::WheelDown);
    app.Process();
    EXPECT_EQ(Form1->TrackBar1->Position(), 10);
    EXPECT_EQ(runs, 1);
    Form1->TrackBar1->SetPosition(999);
    runs = 0;
    // Both notches are queued before processing. From 999, the first clamps 1001 to 1000, and the
    // second leaves 1000 but still fires, so runs ends at 2.
    for (int notch = 0; notch < 2; ++notch)
        app.ButtonDown(*Form1, slider, platform::Button::WheelUp);
    app.Process();
    EXPECT_EQ(Form1->TrackBar1->Position(), 1000);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainWindow, ATouchpadScrollsByItsPartsOfANotchAndPagesTheSliderOnceANotchHasGathered)
{
    Show();
    Form1->TrackBar1->SetPosition(500);
    app.Process();
    int& runs = CountChanges();
    auto scroll = [&](platform::Point at, double down) {
        app.Post(*Form1, { .kind = platform::EventKind::Scroll, .position = at, .scroll = { 0, down } });
        app.Process();
    };
    platform::Point elsewhere { 20, 300 };
    // A quarter notch away from the slider scrolls by some amount. The next 0.75 completes a
    // notch, and the total equals four quarters.
    scroll(elsewhere, 0.25);
    int quarter = Form1->VertScrollBar().Position();
    EXPECT_GT(quarter, 0);
    scroll(elsewhere, 0.75);
    EXPECT_EQ(Form1->VertScrollBar().Position(), 4 * quarter) << "a whole notch in parts scrolls as one does";
    EXPECT_EQ(runs, 0);

    // The form has scrolled down, so the slider's Top is shifted by the vertical offset to give a
    // window point on the slider.
    platform::Point slider { Form1->TrackBar1->Left() + 20,
        Form1->TrackBar1->Top() + 5 - Form1->VertScrollBar().Position() };
    // Half a notch upward over the slider gathers without moving it. The second half completes the
    // notch and pages once by +2.
    scroll(slider, -0.5);
    EXPECT_EQ(Form1->TrackBar1->Position(), 500);
    EXPECT_EQ(runs, 0);
    scroll(slider, -0.5);
    EXPECT_EQ(Form1->TrackBar1->Position(), 502);
    EXPECT_EQ(runs, 1);
    // Paging the slider leaves the form's scroll offset where the first two scrolls put it.
    EXPECT_EQ(Form1->VertScrollBar().Position(), 4 * quarter);
}

TEST_F(MainWindow, ARangeUpToTheIntegerLimitKeepsEveryEdgeInRange)
{
    Show();
    // With Max at INT_MAX, 96 + position cannot be held in an int, so the box's right edge is
    // limited.
    Form1->TrackBar1->SetMax(INT_MAX);
    app.Tap(*Form1, platform::Key::End);
    EXPECT_EQ(Form1->TrackBar1->Position(), INT_MAX);
    // The box cannot reach past what an edge can hold; it stays as large as it can be, and drawn.
    Rect box = Form1->Image1->BoundsRect();
    EXPECT_EQ(box.x, 96);
    EXPECT_GT(box.width, 1'000'000);
    // Right() staying above x shows that the right edge did not wrap to a negative value.
    EXPECT_GT(box.Right(), box.x);
    EXPECT_EQ(Form1->HorzScrollBar().Range(), box.Right());
    Form1->HorzScrollBar().SetPosition(INT_MAX);
    Form1->VertScrollBar().SetPosition(INT_MAX);
    app.Process();
    // Scrolled to the far corner, the box still covers (10, 10), so the presented pixel is not the
    // face colour.
    EXPECT_NE(HeadlessApp::WindowOf(*Form1).PresentedPixel(10, 10), toolkit::ColorToRGB(clBtnFace));
}

TEST_F(MainWindow, ClickingThePictureChangesNothing)
{
    Show();
    int& count = CountChanges();
    // (150, 200) lies inside the 169-pixel box at (96, 160), so the click falls on the picture,
    // not the slider.
    app.ButtonDown(*Form1, { 150, 200 });
    app.ButtonUp(*Form1, { 150, 200 });
    app.Process();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Side(), 169);
    EXPECT_EQ(Form1->TrackBar1->Position(), 169);
}

TEST(MainWindowScaling, PlacesTheChildrenByTheMeasuredTextHeight)
{
    struct Case {
        int dpi;
        int text_height;
        Rect image, slider;
        int side;
    };
    // The 120 dpi values are the 96 dpi ones times 16 / 13, rounded. For example, x 96 gives
    // 118.15, so 118; width 169 gives 208; slider height 45 gives 55.4, so 55.
    for (const Case& c : { Case { 96, 13, { 96, 160, 169, 153 }, { 88, 112, 177, 45 }, 169 },
             Case { 120, 16, { 118, 197, 208, 188 }, { 108, 138, 218, 55 }, 208 } }) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
        // Each case makes its own app, so Form1 is created anew at that resolution.
        HeadlessApp app({ .dpi = c.dpi });
        app.Application().CreateForm(Form1);
        EXPECT_EQ(Form1->TextHeight(), c.text_height);
        EXPECT_EQ(Form1->Image1->BoundsRect(), c.image);
        EXPECT_EQ(Form1->TrackBar1->BoundsRect(), c.slider);
        // Neither the window's own frame nor the slider's range scales.
        EXPECT_EQ(Form1->BoundsRect(), (Rect { 547, 132, 496, 486 }));
        EXPECT_EQ(Form1->TrackBar1->Max(), 1000);
        Form1->Show();
        app.Process();
        // After Show the box is squared to its scaled width: 169 at 96 dpi and 208 at 120.
        EXPECT_EQ(Form1->Image1->BoundsRect(), (Rect { c.image.x, c.image.y, c.side, c.side }));
        EXPECT_EQ(Form1->TrackBar1->Position(), c.side);
    }
}

TEST(MainWindowScaling, TheBarsFollowTheResolutionAndTheSliderKeepsItsThumb)
{
    struct Case {
        int dpi;
        int thickness;
    };
    // Thickness is 17 at 96 dpi and scales with it: 17 × 120 / 96 = 21.25, so 21, and 17 × 2 = 34.
    for (const Case& c : { Case { 96, 17 }, Case { 120, 21 }, Case { 192, 34 } }) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
        HeadlessApp app({ .dpi = c.dpi });
        app.Application().CreateForm(Form1);
        Form1->Show();
        // Position 1000 makes the box larger than the window, so both bars show and can be
        // measured.
        Form1->TrackBar1->SetPosition(1000);
        app.Process();
        Rect vertical = Form1->VertScrollBar().BoundsRect(), horizontal = Form1->HorzScrollBar().BoundsRect();
        EXPECT_EQ(vertical.width, c.thickness);
        EXPECT_EQ(horizontal.height, c.thickness);
        // The child area leaves out a bar's thickness on the right and on the bottom.
        EXPECT_EQ(Form1->ChildArea(),
            (Rect { 0, 0, Form1->ClientWidth() - c.thickness, Form1->ClientHeight() - c.thickness }));
        // The thumb length stays at 20 at every resolution.
        EXPECT_EQ(Form1->TrackBar1->ThumbLength(), 20);
    }
}

namespace {

    // What the resolution decides of the stored window's layout.
    struct ScaledLayout {
        int font_height, text_height;
        Rect label, slider;
        platform::Point image_origin;
        int bar_thickness;
        // The defaulted comparison checks every member, so one EXPECT_EQ compares the whole
        // layout.
        bool operator==(const ScaledLayout&) const = default;
    };

    // Takes a snapshot of Form1's resolution-dependent layout. Setting position 1000 shows the
    // bars, so their width can be read. The event loop is reached through Current because no app
    // is passed in. The position is then put back to 169, so each call starts from the same state.
    ScaledLayout LayoutOfForm1()
    {
        Form1->TrackBar1->SetPosition(1000);
        toolkit::EventLoop::Current()->ProcessQueued();
        ScaledLayout layout { Form1->Font().Height(), Form1->TextHeight(), Form1->Label1->BoundsRect(),
            Form1->TrackBar1->BoundsRect(), { Form1->Image1->Left(), Form1->Image1->Top() },
            Form1->VertScrollBar().Width() };
        Form1->TrackBar1->SetPosition(169);
        return layout;
    }

}

// A window moved to a screen of another whole multiple of 96 dpi (a Wayland output's integer
// scale) is laid out as one started there, and moved back it is as it was. The controls scale
// from where they are, so between fractional resolutions a pixel of rounding may stay.
TEST(MainWindowScaling, AResolutionChangedWhileShownLaysTheWindowOutAsAStartThereWould)
{
    // The order goes up, further up, back to 96, up again and back, so both growing and shrinking
    // are compared with a fresh start.
    const int resolutions[] = { 192, 288, 96, 288, 96 };
    // Each call builds and shows a fresh app at that dpi and returns its layout. The app is
    // destroyed when the lambda returns.
    auto started_at = [](int dpi) {
        HeadlessApp app({ .dpi = dpi });
        app.Application().CreateForm(Form1);
        Form1->Show();
        app.Process();
        return LayoutOfForm1();
    };
    std::vector<ScaledLayout> started;
    for (int dpi : resolutions)
        started.push_back(started_at(dpi));

    HeadlessApp app;
    app.Application().CreateForm(Form1);
    Form1->Show();
    app.Process();
    for (size_t i = 0; i < std::size(resolutions); ++i) {
        SCOPED_TRACE(testing::Message() << resolutions[i] << " dpi");
        // The resolutions are applied one after another to the same shown window, so each step
        // scales from the layout the previous step left.
        app.Display().ChangeResolution(*Form1->Handle(), resolutions[i]);
        app.Process();
        EXPECT_EQ(LayoutOfForm1(), started[i]);
    }
}

// A painted frame goes out in one present. A back buffer that the window system had to make
// anew, and one that a resize made anew, is painted whole before it is shown again.
TEST(MainWindowPainting, ABufferMadeAnewIsPaintedWhole)
{
    HeadlessApp app;
    app.Application().CreateForm(Form1);
    Form1->Show();
    app.Process();
    platform::HeadlessWindow& window = HeadlessApp::WindowOf(*Form1);
    int presents = window.Presents();
    Form1->TrackBar1->SetPosition(300);
    app.Process();
    // One position change, once processed, reaches the screen in exactly one present.
    EXPECT_EQ(window.Presents(), presents + 1);

    // The lost buffer's pixels are gone; painted whole, it holds the frame the screen shows.
    const platform::Size client = window.ClientSize();
    // The presented frame is copied row by row before the buffer is lost, so the repainted buffer
    // can be compared with it.
    std::vector<uint32_t> shown;
    for (int y = 0; y < client.height; ++y)
        for (int x = 0; x < client.width; ++x)
            shown.push_back(window.PresentedPixel(x, y));
    window.LoseBuffer();
    app.Process();
    EXPECT_EQ(window.Presents(), presents + 2);
    platform::PixelBuffer buffer = window.BackBuffer();
    int differing = 0;
    for (int y = 0; y < client.height; ++y) {
        // Stride is in bytes, so each row is found by a byte offset. The top byte is masked off
        // because the presented pixels hold RGB only.
        const auto* row = reinterpret_cast<const uint32_t*>(buffer.data + size_t(y) * size_t(buffer.stride));
        for (int x = 0; x < client.width; ++x)
            differing += (row[x] & 0xffffff) != shown[size_t(y) * size_t(client.width) + size_t(x)];
    }
    EXPECT_EQ(differing, 0);

    // A mark only the back buffer holds: a resize paints over it before it is shown.
    const uint32_t face = toolkit::ColorToRGB(clBtnFace);
    buffer = window.BackBuffer();
    // This mark is written only into the back buffer's first pixel.
    reinterpret_cast<uint32_t*>(buffer.data)[0] = 0x123456;
    window.ResizeClient({ 700, 600 });
    app.Process();
    // After the resize, (0, 0) shows the face colour, so the mark was painted over before
    // presenting.
    EXPECT_EQ(window.PresentedPixel(0, 0), face);
}

}

namespace {

TEST_F(MainWindow, ASliderThatHidesWhilePagingStopsAndPagesAgainLater)
{
    Show();
    TTrackBar& slider = *Form1->TrackBar1;
    // The press lands 12 pixels inside the channel's right end, well right of the thumb, so
    // holding it pages.
    platform::Point channel { slider.Left() + slider.Width() - 12, ThumbCentre().y };
    app.ButtonDown(*Form1, channel);
    app.Process();
    // Counting starts after the first page, so only the repeats that follow would be counted.
    int& count = CountChanges();
    slider.SetVisible(false);
    app.Wait(1s);
    // While the slider is hidden, the held button produces no more pages.
    EXPECT_EQ(count, 0) << "paging went on without the mouse";
    app.ButtonUp(*Form1, channel);
    slider.SetVisible(true);
    app.Process();
    int before = slider.Position();
    app.ButtonDown(*Form1, channel);
    app.ButtonUp(*Form1, channel);
    app.Process();
    // A fresh press and release after showing the slider again pages once, by +2.
    EXPECT_EQ(slider.Position(), before + 2);
}

TEST_F(MainWindow, ASliderWithAHugeRangePaintsAndKeepsItsThumbInside)
{
    Show();
    TTrackBar& slider = *Form1->TrackBar1;
    // Without a handler the box does not grow to match the huge positions.
    slider.OnChange = nullptr;
    slider.SetMin(-2'000'000'000);
    // The span Max − Min of 4,000,000,000 is larger than an int can hold.
    slider.SetMax(2'000'000'000);
    slider.SetPosition(0);
    app.Process();
    Rect thumb = slider.ThumbRect();
    // Position 0 is the middle of the range, so the thumb's centre lies within 2 pixels of the
    // slider's middle.
    EXPECT_NEAR(thumb.x + thumb.width / 2, slider.Width() / 2, 2);
    slider.SetPosition(2'000'000'000);
    app.Process();
    // At Max the thumb still ends inside the channel margin.
    EXPECT_LE(slider.ThumbRect().Right(), slider.Width() - TTrackBar::ChannelMargin);
}

}

namespace {

// A palette of the kind a high-contrast theme gives: black faces, yellow text, white edges.
constexpr platform::SystemPalette k_dark_palette = [] {
    // The light palette is copied and only the commented entries are replaced. The lambda is
    // evaluated at compile time.
    platform::SystemPalette palette = platform::k_light_palette;
    palette[0] = 0x101010; // scroll bar
    palette[8] = 0xFFFF00; // window text
    palette[13] = 0x00FFFF; // highlight
    palette[15] = 0x000000; // 3D face
    palette[16] = 0x808080; // 3D shadow
    palette[20] = 0xFFFFFF; // 3D highlight
    return palette;
}();

std::vector<uint32_t> ShownPixels(const platform::HeadlessWindow& window)
{
    // Pixels are stored row by row, so pixel (x, y) sits at index y × width + x. The mismatch
    // message decodes it with % and /.
    std::vector<uint32_t> pixels;
    platform::Size client = window.ClientSize();
    for (int y = 0; y < client.height; ++y)
        for (int x = 0; x < client.width; ++x)
            pixels.push_back(window.PresentedPixel(x, y));
    return pixels;
}

// The system's colours are the display's, from the start and after a change: the whole window,
// the slider drawn once and copied on included, is painted anew in them.
TEST(SystemColours, AreTheDisplaysFromTheStartAndAfterAChange)
{
    // Creates Form1 in the given app, shows it and returns every presented pixel.
    auto shown = [](HeadlessApp& app) {
        app.Application().CreateForm(Form1);
        Form1->Show();
        app.Process();
        return ShownPixels(HeadlessApp::WindowOf(*Form1));
    };
    std::vector<uint32_t> light_start;
    {
        HeadlessApp light;
        light_start = shown(light);
    }
    HeadlessApp app({ .palette = k_dark_palette });
    // Only the created form and its window are needed here, so the returned pixels are dropped.
    shown(app);
    const platform::HeadlessWindow& window = HeadlessApp::WindowOf(*Form1);
    EXPECT_EQ(window.PresentedPixel(300, 400), 0x000000u) << "the form's face";
    // Yellow ink on black, smoothed: red and green alike and strong, no blue.
    auto yellow = [](uint32_t rgb) {
        // Smoothed edges blend yellow into black, so a text pixel is any pixel with no blue and
        // equal red and green above 0x80, not only pure 0xFFFF00.
        return (rgb & 0xFF) == 0 && rgb >> 16 == ((rgb >> 8) & 0xFF) && rgb >> 16 > 0x80;
    };
    int text_pixels = 0;
    for (int y = Form1->Label1->Top(); y < Form1->Label1->Top() + Form1->Label1->Height(); ++y)
        for (int x = Form1->Label1->Left(); x < Form1->Label1->Left() + Form1->Label1->Width(); ++x)
            text_pixels += yellow(window.PresentedPixel(x, y));
    EXPECT_GT(text_pixels, 20) << "the label's text in the window text colour";

    // Switching back to the light palette must repaint everything, the slider included, to match a
    // fresh light start pixel for pixel.
    app.Display().ChangePalette(platform::k_light_palette);
    app.Process();
    std::vector<uint32_t> after = ShownPixels(window);
    ASSERT_EQ(after.size(), light_start.size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != light_start[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << "back in the light colours, drawn as a start in them; first at ("
                             << first % size_t(window.ClientSize().width) << ","
                             << first / size_t(window.ClientSize().width) << ")";
}

}
