// SPDX-License-Identifier: MIT
// The real program under a headless mutter, a compositor that offers no server-side frames:
// the window's frame is the program's own (libdecor's). Driven and read back through mutter's
// remote desktop and screen cast services (tests/wayland/mutter_driver.py).
#include "tests/support/mutter.h"

#include "tests/wayland/framed_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using framed_window::Area;
using framed_window::FindFramed;
using framed_window::k_button_face;
using framed_window::k_min_bar;
using framed_window::TitleBarAbove;
using test_support::Mutter;
using test_support::Screenshot;

namespace {

constexpr uint32_t k_scroll_bar = 0xE8E8E8;
constexpr int k_form_width = 496;
constexpr int k_form_height = 486;

// Generous for a sanitized program on a busy machine; a passing test waits only as long as it must.
template<class Condition> bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 10s)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(30ms);
    }
    return true;
}

class Program : public testing::Test {
protected:
    explicit Program(const char* binary = ZOOM_BINARY)
    {
        pid = framed_window::StartWithSlowLeakUnwinding(binary);
    }
    ~Program() override
    {
        // A failure under load is read from what the services said while it happened.
        if (HasFailure())
            std::cerr << mutter.Logs();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    /// Finds the main window, framed, once it is painted with the picture in it.
    bool Painted()
    {
        Screenshot shot = mutter.Shot();
        std::optional<Area> found = FindFramed(shot, 400, Mutter::k_width);
        if (!found)
            return false;
        place = *found;
        bar = TitleBarAbove(shot, place.x + 2, place.y);
        return Pixel(shot, 95, 200) == k_button_face && Pixel(shot, 97, 161) != k_button_face;
    }
    uint32_t Pixel(const Screenshot& shot, int x, int y) const { return shot.At(place.x + x, place.y + y); }

    /// The square's side as its width on row 165 from its left edge at 96.
    bool SideIs(int side)
    {
        Screenshot shot = mutter.Shot();
        return Pixel(shot, 96 + side - 1, 165) != k_button_face
            && Pixel(shot, 96 + side, 165) == k_button_face;
    }
    /// The background is all the window shows on the right and the bottom: no scroll bars.
    bool NoBars()
    {
        Screenshot shot = mutter.Shot();
        return Pixel(shot, place.width - 2, place.height - 47) == k_button_face
            && Pixel(shot, place.width - 47, place.height - 2) == k_button_face;
    }
    bool BothBars()
    {
        Screenshot shot = mutter.Shot();
        return Pixel(shot, place.width - 2, place.height - 47) == k_scroll_bar
            && Pixel(shot, place.width - 47, place.height - 2) == k_scroll_bar;
    }

    /// Pixels of the title bar's middle third that are not the bar's own colour: the title's ink.
    static int TitleInk(const Screenshot& shot, const Area& window, int bar_height)
    {
        uint32_t colour = shot.At(window.x + 2, window.y - 1);
        int ink = 0;
        for (int y = window.y - bar_height; y < window.y; ++y) {
            for (int x = window.x + window.width / 3; x < window.x + window.width * 2 / 3; ++x)
                ink += shot.At(x, y) != colour;
        }
        return ink;
    }
    /// Clicks the title bar's button at the index from its right end (0 the close button).
    void ClickButton(const Area& window, int index, int bar_height)
    {
        mutter.Click(
            window.x + window.width - bar_height / 2 - index * k_button_pitch, window.y - bar_height / 2);
    }

    std::optional<int> Exit(std::chrono::milliseconds patience = 10s)
    {
        int status = 0;
        if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, patience))
            return std::nullopt;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr int k_button_pitch = 32;
    Mutter mutter { MUTTER_DRIVER };
    pid_t pid { -1 };
    Area place;
    int bar { 0 };
};

}

TEST_F(Program, ComesUpInItsFrameWithItsTitleKeysMoveTheSliderAndItsCloseButtonEndsItWithExitCode0)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }, 30s)) << "the window is painted in a frame";
    EXPECT_EQ(place.width, k_form_width);
    EXPECT_EQ(place.height, k_form_height);
    EXPECT_GE(bar, k_min_bar) << "a title bar above the contents";
    EXPECT_GT(TitleInk(mutter.Shot(), place, bar), 20) << "the title is written on it";

    mutter.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return BothBars(); })) << "at 1000 both bars show";
    mutter.Key("Home");
    EXPECT_TRUE(WaitUntil([&] { return SideIs(10) && NoBars(); })) << "at 10 neither does";

    ClickButton(place, 0, bar);
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, TheMaximiseButtonFillsTheMonitorWhereTheWholeSquareOf1000Shows)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }, 30s));
    ClickButton(place, 1, bar);
    EXPECT_TRUE(WaitUntil([&] {
        return Painted() && place.x == 0 && place.width == Mutter::k_width
            && place.y + place.height == Mutter::k_height;
    })) << "maximised, the contents fill the monitor under the title bar";
    mutter.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return SideIs(1000); })) << "the square of side 1000 shows whole";
}

TEST_F(Program, TheMinimiseButtonHidesItAndSwitchingToItBringsItBack)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }, 30s));
    ClickButton(place, 2, bar);
    EXPECT_TRUE(WaitUntil([&] { return !FindFramed(mutter.Shot(), 400, Mutter::k_width); }))
        << "no longer on the screen";
    EXPECT_EQ(Exit(0ms), std::nullopt) << "still running";
    // The compositor's window switch, the one way back here with no panel to click.
    mutter.Key("Alt_L+Tab");
    EXPECT_TRUE(WaitUntil([&] { return Painted(); })) << "shown again, painted";
    mutter.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return BothBars(); })) << "and it takes keys";
}

namespace {

class CorruptPicture : public Program {
protected:
    CorruptPicture()
        : Program(CORRUPT_PICTURE_BINARY)
    {
    }
};

}

TEST_F(CorruptPicture, TheBoxStaysAboveItsOwnerWhichTakesNoKeyUntilTheBoxIsAnswered)
{
    // The box's contents are narrower than the main window's.
    std::optional<Area> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindFramed(mutter.Shot(), 150, 350)).has_value(); }, 30s))
        << "a framed box";
    Screenshot shot = mutter.Shot();
    int box_bar = TitleBarAbove(shot, box->x + 2, box->y);
    EXPECT_GT(TitleInk(shot, *box, box_bar), 20) << "the box's title is written on its frame";
    ASSERT_TRUE(WaitUntil([&] {
        std::optional<Area> owner = FindFramed(mutter.Shot(), 400, Mutter::k_width);
        place = owner.value_or(Area {});
        return owner.has_value();
    })) << "its owner, framed too";
    place.width = k_form_width;
    place.height = k_form_height;
    Area framed_box { box->x, box->y - box_bar, box->width, box->height + box_bar };
    int click_x = place.x + 300, click_y = place.y + 450;
    ASSERT_FALSE(framed_box.Contains(place.x + place.width - 2, place.y + place.height - 47)
        || framed_box.Contains(place.x + place.width - 47, place.y + place.height - 2)
        || framed_box.Contains(click_x, click_y))
        << "the points the test reads and clicks are the owner's";

    mutter.Click(click_x, click_y);
    mutter.Key("End");
    std::this_thread::sleep_for(500ms);
    std::optional<Area> still = FindFramed(mutter.Shot(), 150, 350);
    ASSERT_TRUE(still.has_value()) << "the box stays above its owner, which was clicked";
    EXPECT_EQ(still->x, box->x);
    EXPECT_EQ(still->y, box->y);
    EXPECT_TRUE(NoBars()) << "the owner took no key";

    ClickButton(*box, 0, box_bar);
    EXPECT_TRUE(WaitUntil([&] { return !FindFramed(mutter.Shot(), 150, 350); })) << "the box went";
    mutter.Click(click_x, click_y);
    mutter.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return BothBars(); })) << "the program goes on, and takes keys again";
    EXPECT_EQ(Exit(0ms), std::nullopt) << "still running";
}
