// SPDX-License-Identifier: MIT
// The real program under weston, a compositor that draws no frames: the window's
// frame is the program's own (libdecor's). Driven through weston's X11 backend with
// xdotool and read back from the X server it shows its output in.
#include "tests/support/weston.h"

#include "tests/wayland/framed_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
using test_support::Screenshot;
using test_support::Weston;

namespace {

constexpr uint32_t k_scroll_bar = 0xE8E8E8;

// Generous: a sanitized program started with the slow unwinder (see Program) on a busy machine
// takes seconds to its first paint; a passing test waits only as long as it must.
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
        pid = framed_window::StartWithSlowLeakUnwinding(binary);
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
        if (!WaitUntil([&] { return Painted(); }, 30s))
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
        return Pixel(shot, 96 + side - 1, 165) != k_button_face
            && Pixel(shot, 96 + side, 165) == k_button_face;
    }

    int TitleBarHeight(const Screenshot& shot) const
    {
        return TitleBarAbove(shot, place.x + 2, place.y, Weston::k_background);
    }
    /// Pixels of the title bar's middle third that are not the bar's own colour: the title's ink.
    static int TitleInk(const Screenshot& shot, const Area& window, int bar_height)
    {
        uint32_t bar = shot.At(window.x + 2, window.y - 1);
        int ink = 0;
        for (int y = window.y - bar_height; y < window.y; ++y) {
            for (int x = window.x + window.width / 3; x < window.x + window.width * 2 / 3; ++x)
                ink += shot.At(x, y) != bar;
        }
        return ink;
    }
    /// Clicks the title bar's button at the index from its right end (0 the close button).
    void ClickButton(const Area& window, int index, int bar_height)
    {
        weston.Click(
            window.x + window.width - bar_height / 2 - index * k_button_pitch, window.y - bar_height / 2);
    }
    /// The background is all the main window shows on the right and the bottom: no scroll bars.
    bool NoBars()
    {
        Screenshot shot = weston.Shot();
        return Pixel(shot, place.width - 2, place.height - 47) == k_button_face
            && Pixel(shot, place.width - 47, place.height - 2) == k_button_face;
    }
    bool BothBars()
    {
        Screenshot shot = weston.Shot();
        return Pixel(shot, place.width - 2, place.height - 47) == k_scroll_bar
            && Pixel(shot, place.width - 47, place.height - 2) == k_scroll_bar;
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
    EXPECT_GT(TitleInk(shot, place, bar), 20) << "the title is written on it";
    ClickButton(place, 0, bar);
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

    ClickButton(place, 1, bar);
    EXPECT_TRUE(WaitUntil([&] {
        std::optional<Area> found = FindContents(weston.Shot(), 600);
        return found && found->width == Weston::k_width && found->height == Weston::k_height - bar;
    })) << "maximised, the contents fill the output under the title bar";
    ASSERT_TRUE(Painted());
    EXPECT_TRUE(SideIs(11)) << "the picture is drawn at the new size";
    weston.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return BothBars(); })) << "at 1000 both bars show in the maximised window";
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

TEST_F(CorruptPicture, TheErrorBoxHasAFrameWithItsTitleAndItsCloseButtonAnswersIt)
{
    // The box's contents are narrower than the main window's.
    std::optional<Area> box;
    ASSERT_TRUE(WaitUntil(
        [&] { return (box = FindFramed(weston.Shot(), 150, 350, Weston::k_background)).has_value(); }, 30s))
        << "a framed box";
    Screenshot shot = weston.Shot();
    int bar = TitleBarAbove(shot, box->x + 2, box->y, Weston::k_background);
    EXPECT_GT(TitleInk(shot, *box, bar), 20) << "the box's title is written on its frame";

    // The owner takes no key while the box is up, even with the compositor's focus.
    // The box may cover part of the owner's left column: the owner's size is the form's.
    ASSERT_TRUE(WaitUntil([&] { return FindContents(weston.Shot(), 400).has_value(); }));
    place = *FindContents(weston.Shot(), 400);
    place.width = 496;
    place.height = 486;
    auto in_box = [&](int x, int y) {
        return x >= box->x && x < box->x + box->width && y >= box->y - bar && y < box->y + box->height;
    };
    ASSERT_FALSE(in_box(place.x + place.width - 2, place.y + place.height - 47)
        || in_box(place.x + place.width - 47, place.y + place.height - 2)
        || in_box(place.x + 300, place.y + 450))
        << "the points the test reads and clicks are the owner's";
    weston.Click(place.x + 300, place.y + 450);
    weston.Key("End");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(NoBars()) << "the owner took a key";

    ClickButton(*box, 0, bar);
    EXPECT_TRUE(WaitUntil([&] { return !FindFramed(weston.Shot(), 150, 350, Weston::k_background); }))
        << "the box went";
    // Without its picture, which could not be read, the owner is all background but for the slider.
    ASSERT_TRUE(WaitUntil([&] {
        std::optional<Area> found = FindContents(weston.Shot(), 400);
        place = found.value_or(Area {});
        return place.height == 486;
    }));
    weston.Click(place.x + 300, place.y + 450);
    weston.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return BothBars(); })) << "the program goes on, and takes keys again";
    EXPECT_EQ(Exit(0ms), std::nullopt) << "still running";
}

namespace {

// libdecor where it cannot draw frames: the library itself cannot be loaded (an empty
// file of its name found first), or it has no plugin to draw with (an empty plugin folder).
enum class Missing { Library, Plugin };

class WithoutFrames : public testing::TestWithParam<Missing> {
protected:
    WithoutFrames()
    {
        char dir[] = "/tmp/zoom-no-libdecor-XXXXXX";
        if (!mkdtemp(dir))
            throw std::runtime_error("cannot make a folder");
        m_library_dir = dir;
        if (GetParam() == Missing::Library)
            std::ofstream(m_library_dir + "/libdecor-0.so.0");
    }
    ~WithoutFrames() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_library_dir, ignored);
    }

    /// The program's own line: why it does not run on the compositor.
    static std::string Why()
    {
        return GetParam() == Missing::Library
            ? "zoom: the Wayland compositor draws no window frames, and cannot load libdecor-0.so.0: "
            : "zoom: the Wayland compositor draws no window frames, and libdecor has no plugin to draw them";
    }

    enum class XServer { Named, Unnamed };
    /// Starts the program with its standard error read into a pipe, with DISPLAY or without.
    int StartReadingErrors(XServer x_server)
    {
        std::vector<std::string> variables {
            (GetParam() == Missing::Library ? "LD_LIBRARY_PATH=" : "LIBDECOR_PLUGIN_DIR=") + m_library_dir
        };
        for (char** variable = environ; *variable; ++variable) {
            std::string_view text(*variable);
            if (!text.starts_with("LD_LIBRARY_PATH=") && !text.starts_with("LIBDECOR_PLUGIN_DIR=")
                && (x_server == XServer::Named || !text.starts_with("DISPLAY=")))
                variables.emplace_back(text);
        }
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        int errors[2];
        if (pipe(errors) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
        posix_spawn_file_actions_addclose(&actions, errors[0]);
        char* argv[] = { const_cast<char*>(ZOOM_BINARY), nullptr };
        int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        close(errors[1]);
        if (failed)
            throw std::runtime_error("cannot start the program");
        return errors[0];
    }

    /// The program's lines on standard error ("zoom: ..."; libdecor says things of its own),
    /// read until it is closed or, read without blocking, holds no more.
    static std::vector<std::string> OwnLines(int errors)
    {
        std::string text;
        char chunk[512];
        for (ssize_t length; (length = read(errors, chunk, sizeof chunk)) > 0;)
            text.append(chunk, size_t(length));
        std::vector<std::string> own;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            if (text.compare(start, 6, "zoom: ") == 0)
                own.push_back(text.substr(start, end - start));
        }
        return own;
    }

    Weston weston;
    std::string m_library_dir;
    pid_t pid { -1 };
};

}

TEST_P(WithoutFrames, TheProgramRunsOnTheXServerInsteadAndSaysWhyInOneLine)
{
    int errors = StartReadingErrors(XServer::Named);
    // The X11 window is the X server's own, titled as the form is; weston's output window is not.
    EXPECT_TRUE(
        WaitUntil([] { return std::system("xdotool search --name '^Form1$' >/dev/null") == 0; }, 10s));
    // Its line is out before the window: the program says it, then opens the X display.
    fcntl(errors, F_SETFL, O_NONBLOCK);
    std::vector<std::string> own = OwnLines(errors);
    close(errors);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].rfind(Why(), 0), 0u) << own[0];
}

TEST_P(WithoutFrames, AndWithoutAnXServerSaysWhyInOneLineAndExitsWith1)
{
    int errors = StartReadingErrors(XServer::Unnamed);
    std::vector<std::string> own = OwnLines(errors);
    close(errors);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].rfind(Why(), 0), 0u) << own[0];
    EXPECT_NE(own[0].find("cannot open the X display"), std::string::npos) << own[0];
}

INSTANTIATE_TEST_SUITE_P(Libdecor, WithoutFrames, testing::Values(Missing::Library, Missing::Plugin),
    [](const testing::TestParamInfo<Missing>& info) {
        return info.param == Missing::Library ? "WithoutTheLibrary" : "WithoutItsPlugin";
    });
