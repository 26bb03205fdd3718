// SPDX-License-Identifier: MIT
// The real program under a headless sway, driven through a virtual keyboard and pointer
// and read back from the compositor's own screenshots.
#include "tests/support/sway.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace std::chrono_literals;
using test_support::Screenshot;
using test_support::Sway;

namespace {

constexpr uint32_t k_button_face = 0xF0F0F0;
constexpr uint32_t k_scroll_bar = 0xE8E8E8;
constexpr const char* k_app_id = "org.zoompicture.zoom";
// Floating, the window keeps the size it asks for.
constexpr const char* k_config = "for_window [app_id=\"org.zoompicture.zoom\"] floating enable";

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

class Program : public testing::Test {
protected:
    explicit Program(const char* binary = ZOOM_BINARY, const char* title = "Form1")
        : sway(k_config, VIRTUAL_POINTER)
        , m_binary(binary)
        , m_title(title)
    {
        Start();
    }
    ~Program() override { Stop(); }

    void Start()
    {
        char* argv[] = { m_binary.data(), nullptr };
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable)
            variables.emplace_back(*variable);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!protocol_log.empty()) {
            // The client's half of the conversation, on its standard error.
            variables.emplace_back("WAYLAND_DEBUG=client");
            posix_spawn_file_actions_addopen(
                &actions, 2, protocol_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("cannot start the program");
        // Keys go where the focus is: the window is not there as soon as it is mapped.
        if (!WaitUntil([&] { return (place = sway.Contents(m_title)).focused; }, 10s))
            throw std::runtime_error("no window appeared and took the focus");
    }
    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    /// The program started again on an output of the scale.
    void RestartAtScale(int scale)
    {
        Stop();
        WaitUntil([&] { return sway.Contents(m_title).width == 0; });
        sway.Message("output HEADLESS-1 scale " + std::to_string(scale));
        m_scale = scale;
        Start();
    }

    // Enough to leave out the scroll bars at either resolution.
    static constexpr int k_bars = 50;
    /// Rows of the window's contents, in device pixels and clear of the scroll bars, that hold
    /// anything but the background.
    std::vector<int> InkedRows(const Screenshot& shot) const
    {
        std::vector<int> rows;
        for (int y = 0; y < place.height * m_scale - k_bars; ++y) {
            for (int x = 0; x < place.width * m_scale - k_bars; ++x) {
                if (Pixel(shot, x, y) != k_button_face) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }
    /// The first run of inked rows from the top: the label's text.
    int TextHeight(const Screenshot& shot) const
    {
        std::vector<int> rows = InkedRows(shot);
        size_t end = 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        return rows.empty() ? 0 : int(end);
    }
    /// The width of the square on the lowest inked row, where nothing else is.
    int LowestRunWidth(const Screenshot& shot) const
    {
        std::vector<int> rows = InkedRows(shot);
        if (rows.empty())
            return 0;
        int width = 0;
        for (int x = 0; x < place.width * m_scale - k_bars; ++x)
            width += Pixel(shot, x, rows.back()) != k_button_face;
        return width;
    }

    /// The square is drawn in device pixels: 10, 11, 12 wide, not in blocks of the scale.
    void ExpectStepsOfOneDevicePixel()
    {
        sway.Key("Home");
        for (int side : { 10, 11, 12 }) {
            if (side > 10)
                sway.Key("Right");
            EXPECT_TRUE(WaitUntil([&] { return LowestRunWidth(sway.Shot()) == side; })) << side;
        }
    }

    /// A pixel of the window's contents, in device pixels from their top left.
    uint32_t Pixel(const Screenshot& shot, int x, int y) const
    {
        return shot.At(place.x * m_scale + x, place.y * m_scale + y);
    }
    uint32_t Pixel(int x, int y) { return Pixel(sway.Shot(), x, y); }
    /// The pointer to a point of the contents, in logical pixels; the virtual pointer's extent
    /// is the output's at scale 1.
    void PointAt(int x, int y)
    {
        sway.Pointer("move " + std::to_string((place.x + x) * m_scale) + " "
            + std::to_string((place.y + y) * m_scale));
    }

    /// The background left of the picture's box and the picture inside it: the first paint, with the
    /// picture, which is decoded beside it, is on the screen.
    bool Painted()
    {
        // Read again: the compositor may have laid out its frame since the window came up.
        place = sway.Contents(m_title);
        Screenshot shot = sway.Shot();
        return Pixel(shot, 95, 200) == k_button_face && Pixel(shot, 97, 161) != k_button_face;
    }

    /// The square's side (10 to 1000) as its width on row 165 from its left edge at 96.
    bool SideIs(const Screenshot& shot, int side) const
    {
        return Pixel(shot, 96 + side - 1, 165) != k_button_face
            && Pixel(shot, 96 + side, 165) == k_button_face;
    }

    std::optional<int> Exit(std::chrono::milliseconds patience = 5000ms)
    {
        int status = 0;
        if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, patience))
            return std::nullopt;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// How many windows are titled so.
    int Titled(const std::string& title)
    {
        std::string tree = sway.Message("-t get_tree"), name = "\"name\": \"" + title + "\"";
        int count = 0;
        for (size_t at = tree.find(name); at != std::string::npos; at = tree.find(name, at + 1))
            ++count;
        return count;
    }

    Sway sway;
    /// Where the program's protocol messages go, when set before it starts.
    std::string protocol_log;
    std::string m_binary;
    // The window the test looks at.
    std::string m_title;
    pid_t pid { -1 };
    Sway::Place place;
    int m_scale { 1 };
};

}

TEST_F(Program, ComesUpWithItsTitleSizeAndPictureAndEndsWithExitCode0WhenTheCompositorClosesIt)
{
    EXPECT_EQ(place.width, 496);
    EXPECT_EQ(place.height, 486);
    // The app id names the installed desktop entry, by which the compositor finds the icon.
    EXPECT_NE(
        sway.Message("-t get_tree").find(std::string("\"app_id\": \"") + k_app_id + "\""), std::string::npos);
    // The 169-pixel box at (96, 160): picture inside, the background just outside.
    ASSERT_TRUE(WaitUntil([&] { return Painted(); })) << "the window is painted";
    Screenshot shot = sway.Shot();
    EXPECT_NE(Pixel(shot, 97, 161), k_button_face);
    EXPECT_EQ(Pixel(shot, 96 + 169, 200), k_button_face);
    EXPECT_NE(Pixel(shot, 96 + 168, 160 + 150), k_button_face);
    // The compositor draws the frame: libdecor, which draws one where it does not, is not loaded.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    ASSERT_NE(mapped.find("libwayland-client"), std::string::npos);
    EXPECT_EQ(mapped.find("libdecor"), std::string::npos);

    EXPECT_NE(sway.Message(std::string("'[app_id=\"") + k_app_id + "\"] kill'"), "");
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Program, KeysMoveTheSliderAndScrollBarsComeAndGo)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }));
    int right = place.width - 2, bottom = place.height - 2;
    auto bars = [&](const Screenshot& shot) {
        return std::pair(Pixel(shot, right, bottom - 45), Pixel(shot, right - 45, bottom));
    };
    EXPECT_EQ(bars(sway.Shot()), std::pair(k_button_face, k_button_face));
    sway.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return bars(sway.Shot()) == std::pair(k_scroll_bar, k_scroll_bar); }))
        << "both bars show";
    sway.Key("Home");
    EXPECT_TRUE(WaitUntil([&] { return bars(sway.Shot()) == std::pair(k_button_face, k_button_face); }))
        << "both bars go";
    EXPECT_TRUE(WaitUntil([&] { return SideIs(sway.Shot(), 10); }));

    // Line steps of 1 and page steps of 2, on the main block's keys and the keypad's.
    // Shift changes none of them.
    struct Step {
        const char* key;
        const char* modifier;
        int side;
    } steps[] = { { "Right", "", 11 }, { "Down", "", 12 }, { "Next", "", 14 }, { "KP_Right", "", 15 },
        { "Prior", "", 13 }, { "Left", "shift", 12 }, { "Up", "", 11 }, { "KP_Next", "", 13 },
        { "KP_Home", "", 10 } };
    for (const Step& step : steps) {
        sway.Key(step.key, step.modifier);
        EXPECT_TRUE(WaitUntil([&] { return SideIs(sway.Shot(), step.side); })) << step.key;
    }
}

TEST_F(Program, AThumbDragIsFollowedLiveAndEndsOutsideTheWindow)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }));
    sway.Key("Home");
    ASSERT_TRUE(WaitUntil([&] { return SideIs(sway.Shot(), 10); }));
    // The thumb of position 10 stands at the channel's start: 88 + 8, 11 wide, from 120 down.
    PointAt(101, 130);
    sway.Pointer("down");
    PointAt(101 + 15, 130);
    // 15 of the channel's 150 pixels of travel: a tenth of 990 on.
    EXPECT_TRUE(WaitUntil([&] { return SideIs(sway.Shot(), 109); })) << "followed while the button is held";
    // Out past the right edge of the window, released there: the slider stays at its end.
    PointAt(place.width + 100, 130);
    sway.Pointer("up");
    int right = place.width - 2, bottom = place.height - 2;
    EXPECT_TRUE(WaitUntil([&] {
        Screenshot shot = sway.Shot();
        return Pixel(shot, right, bottom - 45) == k_scroll_bar
            && Pixel(shot, right - 45, bottom) == k_scroll_bar;
    })) << "at 1000";
    // Released, the thumb no longer follows the pointer.
    PointAt(101, 130);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Pixel(right, bottom - 45), k_scroll_bar);
}

TEST_F(Program, APressOnTheChannelRepeatsAndTheWheelScrolls)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }));
    // To the right of the thumb: a page, then more pages while it is held.
    PointAt(250, 130);
    sway.Pointer("down");
    EXPECT_TRUE(WaitUntil([&] { return Pixel(96 + 30, 165) != k_button_face; })) << "the press repeats";
    sway.Pointer("up");
    sway.Key("End");
    ASSERT_TRUE(WaitUntil([&] { return Pixel(place.width - 2, place.height - 47) == k_scroll_bar; }));
    // Above the picture and right of the slider: the background until a notch scrolls the picture up.
    EXPECT_EQ(Pixel(300, 140), k_button_face);
    PointAt(300, 300);
    sway.Pointer("wheel 1");
    EXPECT_TRUE(WaitUntil([&] { return Pixel(300, 140) != k_button_face; })) << "a notch down scrolls";
    sway.Pointer("wheel -1");
    EXPECT_TRUE(WaitUntil([&] { return Pixel(300, 140) == k_button_face; })) << "and a notch up back";
}

// 48 pixels a notch, and a touchpad's 10 axis units a notch: a quarter notch moves the
// picture's top edge at 160 up by 12 pixels, not past 140.
TEST_F(Program, ATouchpadScrollsByThePartOfANotchItReports)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }));
    sway.Key("End");
    ASSERT_TRUE(WaitUntil([&] { return Pixel(place.width - 2, place.height - 47) == k_scroll_bar; }));
    PointAt(300, 300);
    ASSERT_EQ(Pixel(300, 150), k_button_face);
    sway.Pointer("scroll 2.5");
    EXPECT_TRUE(WaitUntil([&] { return Pixel(300, 150) != k_button_face; })) << "a quarter notch scrolls";
    EXPECT_EQ(Pixel(300, 140), k_button_face) << "but no more than a quarter";
    for (int part = 0; part < 3; ++part)
        sway.Pointer("scroll 2.5");
    EXPECT_TRUE(WaitUntil([&] { return Pixel(300, 140) != k_button_face; })) << "four quarters make a notch";
}

TEST_F(Program, AtOutputScale2TheTextIsOf192DpiAndThePictureStepsByOneDevicePixel)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }));
    int text_at_96 = TextHeight(sway.Shot());
    ASSERT_GT(text_at_96, 5);
    RestartAtScale(2);
    // The form's size is in device pixels, as at 192 dpi on X11: half as large on the screen.
    EXPECT_EQ(place.width, 496 / 2);
    EXPECT_EQ(place.height, 486 / 2);
    ASSERT_TRUE(WaitUntil([&] {
        place = sway.Contents(m_title);
        return Pixel(5, 480) == k_button_face;
    })) << "the window is painted";
    int text_at_192 = TextHeight(sway.Shot());
    EXPECT_GE(text_at_192, text_at_96 * 2 - 2);
    EXPECT_LE(text_at_192, text_at_96 * 2 + 2);
    ExpectStepsOfOneDevicePixel();
}

TEST_F(Program, AnOutputScaleChangedWhileRunningIsFollowedWithTheTextAt192Dpi)
{
    ASSERT_TRUE(WaitUntil([&] { return Painted(); }));
    const int text_at_96 = TextHeight(sway.Shot());
    ASSERT_GT(text_at_96, 5);
    const Sway::Place at_96 = place;
    sway.Message("output HEADLESS-1 scale 2");
    m_scale = 2;
    // Placed for the larger screen, the window would reach past the smaller one.
    sway.Message(std::string("[app_id=\"") + k_app_id + "\"] move position 0 0");
    // The window keeps its size on the screen; twice as many device pixels fill it.
    EXPECT_TRUE(WaitUntil([&] {
        place = sway.Contents(m_title);
        int text = TextHeight(sway.Shot());
        return text >= text_at_96 * 2 - 2 && text <= text_at_96 * 2 + 2;
    })) << "the text is redrawn at 192 dpi";
    EXPECT_EQ(place.width, at_96.width);
    EXPECT_EQ(place.height, at_96.height);
    ExpectStepsOfOneDevicePixel();
    sway.Message("output HEADLESS-1 scale 1");
    m_scale = 1;
    EXPECT_TRUE(WaitUntil([&] {
        place = sway.Contents(m_title);
        return TextHeight(sway.Shot()) == text_at_96;
    })) << "and at 96 dpi again";
    ExpectStepsOfOneDevicePixel();
}

// The compositor's own arrow and the one the program sets come from the same image here, so
// the screen cannot tell them apart: the protocol says that the program sets its own.
TEST_F(Program, ThePointerOverTheWindowIsGivenTheProgramsOwnCursorAtTheOutputScale)
{
    protocol_log = testing::TempDir() + "zoom_protocol.log";
    RestartAtScale(2);
    ASSERT_TRUE(WaitUntil([&] {
        place = sway.Contents(m_title);
        return Pixel(5, 480) == k_button_face;
    })) << "the window is painted";
    PointAt(50, 20);
    auto cursor_surface = [&]() -> std::string {
        std::ifstream log(protocol_log);
        std::string line;
        std::regex set_cursor(R"(wl_pointer@\d+\.set_cursor\(\d+, (wl_surface@\d+), \d+, \d+\))");
        std::smatch match;
        while (std::getline(log, line)) {
            if (std::regex_search(line, match, set_cursor))
                return match[1];
        }
        return {};
    };
    ASSERT_TRUE(WaitUntil([&] { return !cursor_surface().empty(); })) << "the pointer's enter sets a cursor";
    std::string surface = cursor_surface();
    std::ifstream log(protocol_log);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find(surface + ".set_buffer_scale(2)"), std::string::npos);
    EXPECT_NE(text.str().find(surface + ".attach(wl_buffer@"), std::string::npos);
}

namespace {

class CorruptPicture : public Program {
protected:
    CorruptPicture()
        : Program(CORRUPT_PICTURE_BINARY, "zoom_corrupt_picture")
    {
    }
};

class StartFailure : public Program {
protected:
    StartFailure()
        : Program(NO_IMAGE_BINARY, "zoom_no_image")
    {
    }
};

}

TEST_F(CorruptPicture, GivesOneBoxTitledAfterTheExecutableAndTheProgramGoesOn)
{
    ASSERT_TRUE(WaitUntil([&] { return Titled("zoom_corrupt_picture") == 1; })) << "the box";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Titled("zoom_corrupt_picture"), 1) << "only one";
    EXPECT_EQ(Titled("Form1"), 1);
    // The compositor lets a click give the owner the keyboard; the program keeps it from acting.
    place = sway.Contents("Form1");
    PointAt(300, 400);
    sway.Pointer("down");
    sway.Pointer("up");
    sway.Key("End");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Pixel(place.width - 2, place.height - 47), k_button_face) << "the owner took a key";
    sway.Message("'[title=\"zoom_corrupt_picture\"] focus'");
    sway.Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return Titled("zoom_corrupt_picture") == 0; })) << "answered";
    place = sway.Contents("Form1");
    sway.Key("End");
    EXPECT_TRUE(WaitUntil([&] { return Pixel(place.width - 2, place.height - 47) == k_scroll_bar; }))
        << "the main window still takes keys";
    EXPECT_EQ(Titled("zoom_corrupt_picture"), 0);
}

TEST_F(StartFailure, GivesTheBoxThenExitCode1)
{
    ASSERT_TRUE(WaitUntil([&] { return Titled("zoom_no_image") == 1; })) << "the box";
    EXPECT_EQ(Titled("Form1"), 0);
    sway.Key("Return");
    EXPECT_EQ(Exit(), 1);
}
