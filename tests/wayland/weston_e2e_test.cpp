// SPDX-License-Identifier: MIT
// The real program under weston, a compositor that draws no frames: the window's
// frame is the program's own (libdecor's). Driven through weston's X11 backend with
// xdotool and read back from the X server it shows its output in.
#include "tests/support/weston.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace std::chrono_literals;
using test_support::Screenshot;
using test_support::Weston;

namespace {

constexpr uint32_t k_button_face = 0xF0F0F0;
constexpr uint32_t k_scroll_bar = 0xE8E8E8;

template<class Condition> bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 5000ms)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(30ms);
    }
    return true;
}

struct Area {
    int x { 0 }, y { 0 }, width { 0 }, height { 0 };
};

// A window's contents on the screen: weston places windows where it likes, so they
// are found by their background, the top left run of it at least as wide as asked,
// down as far as its left column goes. Only while nothing is drawn on that column.
std::optional<Area> FindContents(const Screenshot& shot, int min_width)
{
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width;) {
            if (shot.At(x, y) != k_button_face) {
                ++x;
                continue;
            }
            int end = x;
            while (end < shot.width && shot.At(end, y) == k_button_face)
                ++end;
            if (end - x >= min_width) {
                int bottom = y;
                while (bottom < shot.height && shot.At(x, bottom) == k_button_face)
                    ++bottom;
                return Area { x, y, end - x, bottom - y };
            }
            x = end;
        }
    }
    return std::nullopt;
}

class Program : public testing::Test {
protected:
    explicit Program(const char* binary = ZOOM_BINARY)
    {
        char* argv[] = { const_cast<char*>(binary), nullptr };
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start the program");
    }
    ~Program() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    /// Waits for the main window's first paint and brings it to a place where its frame is on
    /// the output too.
    bool ShownWithItsFrame()
    {
        if (!WaitUntil([&] { return Painted(); }, 10s))
            return false;
        weston.MoveWindow(place.x + 300, place.y + 400, k_left - place.x, k_top - place.y);
        return WaitUntil([&] { return Painted() && place.x == k_left && place.y == k_top; });
    }
    /// Finds the main window's contents once they are painted with the picture in them.
    bool Painted()
    {
        Screenshot shot = weston.Shot();
        std::optional<Area> found = FindContents(shot, 400);
        if (!found)
            return false;
        place = *found;
        return Pixel(shot, 95, 200) == k_button_face && Pixel(shot, 97, 161) != k_button_face;
    }
    uint32_t Pixel(const Screenshot& shot, int x, int y) const { return shot.At(place.x + x, place.y + y); }

    /// The square's side as its width on row 165 from its left edge at 96.
    bool SideIs(int side)
    {
        Screenshot shot = weston.Shot();
        return Pixel(shot, 96 + side - 1, 165) != k_button_face && Pixel(shot, 96 + side, 165) == k_button_face;
    }

    /// The rows above the contents that hold the frame's title bar: one colour, neither the
    /// background's nor the contents', across the window's width where nothing is drawn on it.
    int TitleBarHeight(const Screenshot& shot) const
    {
        uint32_t bar = shot.At(place.x + 2, place.y - 1);
        if (bar == k_button_face || bar == Weston::k_background)
            return 0;
        int height = 0;
        while (place.y - height - 1 >= 0 && shot.At(place.x + 2, place.y - height - 1) == bar)
            ++height;
        return height;
    }
    /// Pixels of the title bar's middle third that are not the bar's own colour: the title's ink.
    int TitleInk(const Screenshot& shot, int bar_height) const
    {
        uint32_t bar = shot.At(place.x + 2, place.y - 1);
        int ink = 0;
        for (int y = place.y - bar_height; y < place.y; ++y) {
            for (int x = place.x + place.width / 3; x < place.x + place.width * 2 / 3; ++x)
                ink += shot.At(x, y) != bar;
        }
        return ink;
    }
    /// Clicks the title bar's button at the index from its right end (0 the close button).
    void ClickButton(int index, int bar_height)
    {
        weston.Click(place.x + place.width - bar_height / 2 - index * k_button_pitch, place.y - bar_height / 2);
    }

    std::optional<int> Exit(std::chrono::milliseconds patience = 5000ms)
    {
        int status = 0;
        if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, patience))
            return std::nullopt;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr int k_button_pitch = 32;
    static constexpr int k_left = 100;
    static constexpr int k_top = 80;
    Weston weston;
    pid_t pid { -1 };
    Area place;
};

}

TEST_F(Program, ComesUpOnWaylandInAFrameWithItsTitleAndItsCloseButtonEndsItWithExitCode0)
{
    ASSERT_TRUE(ShownWithItsFrame()) << "the window is painted";
    // DISPLAY names an X server too: the window is weston's, at the form's size.
    EXPECT_EQ(place.width, 496);
    EXPECT_EQ(place.height, 486);
    Screenshot shot = weston.Shot();
    int bar = TitleBarHeight(shot);
    EXPECT_GE(bar, 20) << "a title bar above the contents";
    EXPECT_GT(TitleInk(shot, bar), 20) << "the title is written on it";
    ClickButton(0, bar);
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, KeysMoveTheSliderAndTheMaximiseButtonFillsTheOutput)
{
    ASSERT_TRUE(ShownWithItsFrame());
    int bar = TitleBarHeight(weston.Shot());
    ASSERT_GE(bar, 20);
    weston.Key("Home");
    EXPECT_TRUE(WaitUntil([&] { return SideIs(10); }));
    weston.Key("Right");
    EXPECT_TRUE(WaitUntil([&] { return SideIs(11); })) << "a key moves the slider, the picture follows";

    ClickButton(1, bar);
    EXPECT_TRUE(WaitUntil([&] {
        std::optional<Area> found = FindContents(weston.Shot(), 600);
        return found && found->width == Weston::k_width && found->height == Weston::k_height - bar;
    })) << "maximised, the contents fill the output under the title bar";
    ASSERT_TRUE(Painted());
    EXPECT_TRUE(SideIs(11)) << "the picture is drawn at the new size";
    weston.Key("End");
    EXPECT_TRUE(WaitUntil([&] {
        Screenshot shot = weston.Shot();
        return Pixel(shot, place.width - 2, place.height - 47) == k_scroll_bar
            && Pixel(shot, place.width - 47, place.height - 2) == k_scroll_bar;
    })) << "at 1000 both bars show in the maximised window";
}
