// SPDX-License-Identifier: MIT
// The slider drawn on the headless backend in every orientation, tick placement and selection.

#include "tests/support/headless_app.h"
#include "toolkit/core/exception.h"
#include "toolkit/trackbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using test_support::HeadlessApp;

TEST(TrackBarDrawing, TicksSideAndSelectionFollowTheSettings)
{
    struct Band {
        int from, to; // across the slider, in pixels from its top or left
    };
    constexpr Band k_before { 1, 6 }; // between the edge and the channel
    constexpr Band k_after { 29, 35 }; // between the thumb's tip and the edge
    for (TTrackBarOrientation orientation : { trHorizontal, trVertical }) {
        for (TTickMark marks : { tmBottomRight, tmTopLeft, tmBoth }) {
            for (bool selection : { false, true }) {
                SCOPED_TRACE(testing::Message()
                    << (orientation == trHorizontal ? "horizontal" : "vertical") << ", tick marks " << marks
                    << (selection ? ", selection" : ""));
                HeadlessApp app;
                TForm form(&app.Application());
                form.SetBounds(0, 0, 300, 300);
                auto* slider = TComponent::Create<TTrackBar>(&form);
                slider->SetParent(&form);
                bool horizontal = orientation == trHorizontal;
                slider->SetBounds(10, 10, horizontal ? 200 : 45, horizontal ? 45 : 200);
                slider->SetOrientation(orientation);
                slider->SetTickMarks(marks);
                slider->SetMax(100);
                slider->SetPosition(50);
                if (selection) {
                    slider->SetSelStart(20);
                    slider->SetSelEnd(60);
                }
                form.CreateHandle();
                form.Show();
                app.Process();

                auto pixel = [&](int along, int across) {
                    int x = horizontal ? along : across, y = horizontal ? across : along;
                    return HeadlessApp::WindowOf(form).PresentedPixel(10 + x, 10 + y);
                };
                auto count = [&](Band band, uint32_t colour) {
                    int found = 0;
                    for (int along = 1; along < 199; ++along) {
                        for (int across = band.from; across < band.to; ++across)
                            found += pixel(along, across) == colour;
                    }
                    return found;
                };
                // About one tick a pixel along the travel: 101 positions over 170 pixels.
                int before = count(k_before, 0x000000), after = count(k_after, 0x000000);
                EXPECT_EQ(before > 100, marks != tmBottomRight) << before;
                EXPECT_EQ(after > 100, marks != tmTopLeft) << after;
                EXPECT_EQ(count({ 15, 22 }, toolkit::ColorToRGB(clHighlight)) > 0, selection);
                // The thumb, and the slider's own background around it: nothing of the form shows through.
                EXPECT_NE(pixel(8 + 85 + 5, 12), toolkit::ColorToRGB(clHighlight));
            }
        }
    }
}

// The slider keeps the pixels of all but its thumb between paints: after each change of what
// they show, it must look as a slider given that setting before its first paint.
TEST(TrackBarDrawing, ASliderChangedAfterItsFirstPaintLooksAsOneMadeThatWay)
{
    using Change = void (*)(TForm&, TTrackBar&);
    struct Case {
        const char* what;
        Change change;
    };
    const Case cases[] = {
        { "the position", [](TForm&, TTrackBar& s) { s.SetPosition(77); } },
        { "the maximum", [](TForm&, TTrackBar& s) { s.SetMax(40); } },
        { "the minimum", [](TForm&, TTrackBar& s) { s.SetMin(30); } },
        { "the frequency", [](TForm&, TTrackBar& s) { s.SetFrequency(10); } },
        { "the selection's start", [](TForm&, TTrackBar& s) { s.SetSelStart(5); } },
        { "the selection's end", [](TForm&, TTrackBar& s) { s.SetSelEnd(90); } },
        { "the thumb's length", [](TForm&, TTrackBar& s) { s.SetThumbLength(14); } },
        { "the tick side", [](TForm&, TTrackBar& s) { s.SetTickMarks(tmBoth); } },
        { "no ticks", [](TForm&, TTrackBar& s) { s.SetTickStyle(tsNone); } },
        { "the orientation", [](TForm&, TTrackBar& s) { s.SetOrientation(trVertical); } },
        { "the size", [](TForm&, TTrackBar& s) { s.SetBounds(10, 10, 150, 40); } },
        { "the colour behind it", [](TForm& f, TTrackBar&) { f.SetColor(clWindow); } },
        { "the thumb hidden", [](TForm&, TTrackBar& s) { s.SetSliderVisible(false); } },
    };
    struct Slider {
        HeadlessApp app;
        TForm form { &app.Application() };
        TTrackBar* slider { TComponent::Create<TTrackBar>(&form) };
        Slider()
        {
            form.SetBounds(0, 0, 300, 300);
            slider->SetParent(&form);
            slider->SetBounds(10, 10, 200, 45);
            slider->SetMax(100);
            slider->SetPosition(50);
            slider->SetSelStart(20);
            slider->SetSelEnd(60);
            form.CreateHandle();
        }
        std::vector<uint32_t> Shown()
        {
            form.Show();
            app.Process();
            std::vector<uint32_t> pixels;
            for (int y = 0; y < 220; ++y) {
                for (int x = 0; x < 220; ++x)
                    pixels.push_back(HeadlessApp::WindowOf(form).PresentedPixel(x, y));
            }
            return pixels;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> before, after;
        {
            // One application, and its event loop, at a time.
            Slider changed;
            before = changed.Shown();
            c.change(changed.form, *changed.slider);
            after = changed.Shown();
        }
        Slider fresh;
        c.change(fresh.form, *fresh.slider);
        EXPECT_NE(after, before) << "the change shows in nothing";
        EXPECT_EQ(after, fresh.Shown());
    }
}

TEST(TrackBarChange, AHandlerThatSetsItselfOffWithoutEndIsStoppedWithAnError)
{
    HeadlessApp app;
    TForm form(&app.Application());
    auto* slider = TComponent::Create<TTrackBar>(&form);
    slider->SetName("TrackBar1");
    slider->SetParent(&form);
    slider->SetMax(1000);
    int runs = 0;
    // Like a show handler bound to the slider: each run flips the position, which fires it again.
    slider->OnChange = [&](TObject*) {
        ++runs;
        slider->SetPosition(slider->Position() == 169 ? 153 : 169);
    };
    try {
        slider->SetPosition(169);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "The OnChange handler of TrackBar1 sets off itself without end");
    }
    EXPECT_EQ(runs, 64);
    // A handler that settles still runs nested as deep as it needs to.
    runs = 0;
    slider->OnChange = [&](TObject*) {
        if (++runs < 10)
            slider->SetPosition(slider->Position() + 1);
    };
    EXPECT_NO_THROW(slider->SetPosition(500));
    EXPECT_EQ(runs, 10);
}

}

TEST(TrackBarWheel, PartsOfANotchGatherIntoWholePageMoves)
{
    HeadlessApp app;
    TForm form(&app.Application());
    auto* slider = TComponent::Create<TTrackBar>(&form);
    slider->SetParent(&form);
    slider->SetMax(100);
    slider->SetPageSize(5);
    slider->SetPosition(50);
    int changes = 0;
    slider->OnChange = [&](TObject*) { ++changes; };
    struct Step {
        WheelTurn turn;
        int position, changes;
    };
    const Step k_steps[] = {
        { { 0, -0.5 }, 50, 0 }, // up, but less than a notch so far
        { { 0.25, 0 }, 50, 0 }, // right adds to up
        { { 0, -0.5 }, 55, 1 }, // a notch and a quarter up: one page, a quarter left over
        { { 0, 0.5 }, 55, 1 }, // down takes the quarter back and starts the other way
        { { 0, 2.0 }, 45, 2 }, // two whole notches down are one move of two pages
        { { 0, std::nan("") }, 45, 2 }, // a broken device's turn is ignored
        { { 0, 0.75 }, 40, 3 }, // what was left over still counts
        // A turn of more notches than the range holds stops at the end, in one move; so
        // does one claiming the most a device can send, either way.
        { { 0, -30.0 }, 100, 4 },
        { { 0, 2147483647.0 }, 0, 5 },
        { { 0, -2147483647.0 }, 100, 6 },
        { { 0, 1e308 }, 0, 7 },
        { { 1e308, 0 }, 100, 8 },
    };
    for (const Step& step : k_steps) {
        EXPECT_TRUE(slider->MouseWheel(step.turn, 0));
        EXPECT_EQ(slider->Position(), step.position);
        // A wrong count stops here: the steps after it would repeat the fault for as long
        // as the notches they claim.
        ASSERT_EQ(changes, step.changes);
    }
}
