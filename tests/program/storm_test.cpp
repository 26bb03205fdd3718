// SPDX-License-Identifier: MIT
#include "tests/support/headless_app.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <fstream>

using test_support::HeadlessApp;

namespace {

// Reads the second field of /proc/self/statm, the resident page count, and turns it into bytes at
// 4096 bytes a page; if the file cannot be read, both counts stay 0 and so does the result.
long ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4096;
}

// Thousands of slider moves, as a fast drag and a held key give them.
void Storm(HeadlessApp& app, int moves)
{
    TTrackBar& slider = *Form1->TrackBar1;
    Rect thumb = slider.ThumbRect();
    // The grip is 5 pixels right of and 10 below the thumb's corner, in the form's coordinates:
    // the slider's own place plus the thumb's place inside it.
    platform::Point grip { slider.Left() + thumb.x + 5, slider.Top() + thumb.y + 10 };
    // Each round gives 500 drags and 500 key presses, which is why it counts as 1000; 10000 moves
    // make 10 rounds and 100000 make 100.
    for (int done = 0; done < moves; done += 1000) {
        app.ButtonDown(*Form1, grip);
        // The drag swings between 80 pixels left of the grip and 79 right of it in steps of 7,
        // wrapping at 160; for example, i = 12 gives 84 - 80 = 4 pixels right.
        for (int i = 0; i < 500; ++i)
            app.Motion(*Form1, { grip.x + (i * 7) % 160 - 80, grip.y });
        app.ButtonUp(*Form1, grip);
        // Odd presses are Right and even ones are PageDown.
        for (int i = 0; i < 500; ++i)
            app.KeyDown(*Form1, i % 2 ? platform::Key::Right : platform::Key::PageDown);
        app.KeyUp(*Form1, platform::Key::Right);
        // The queue is run only once a round, so a whole round's input piles up before it is
        // handled.
        app.Process();
        // The thumb has moved, so the next round grabs it where it now is; the grip's height stays
        // the same.
        grip.x = slider.Left() + slider.ThumbRect().x + 5;
    }
}

TEST(InputStorm, LeavesMemoryFlatAndShowsTheLastPosition)
{
    HeadlessApp app;
    app.Application().CreateForm(Form1);
    Form1->Show();
    HeadlessApp::WindowOf(*Form1).ResizeClient({ 1200, 1200 });
    app.Process();
    // The warm-up storm lets one-time allocations happen before the baseline is taken.
    Storm(app, 10000);
    long warm = ResidentBytes();
    Storm(app, 100000);
    long after = ResidentBytes();
    RecordProperty("resident_after_warm_up", std::to_string(warm));
    RecordProperty("resident_after_storm", std::to_string(after));
#ifndef __SANITIZE_ADDRESS__
    // (The address sanitizer holds freed memory in quarantine, so there this says nothing.)
    EXPECT_LT(after - warm, 2l << 20) << "grew from " << warm << " to " << after << " bytes";
#endif

    // The picture box at (96, 160) follows the slider's last position, so its far corner is
    // painted and the next column is not.
    int side = Form1->TrackBar1->Position();
    ASSERT_EQ(Form1->Image1->Width(), side);
    ASSERT_EQ(Form1->Image1->Height(), side);
    auto& window = HeadlessApp::WindowOf(*Form1);
    EXPECT_NE(window.PresentedPixel(96 + side - 1, 160 + side - 1), toolkit::ColorToRGB(clBtnFace))
        << "the box reaches its side";
    EXPECT_EQ(window.PresentedPixel(96 + side, 160 + side / 2), toolkit::ColorToRGB(clBtnFace))
        << "and no further";
}

}
