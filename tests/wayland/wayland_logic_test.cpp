// SPDX-License-Identifier: MIT
// The Wayland backend's arithmetic and rules that need no compositor.
#include "platform/keys.h"
#include "platform/resolution.h"
#include "platform/wayland/key_repeat.h"
#include "platform/wayland/toplevel_sizing.h"
#include "platform/wayland/wayland_axis_frame.h"
#include "platform/wayland/wayland_buffer.h"
#include "platform/wayland/wayland_cursor.h"
#include "platform/wayland/wayland_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

TEST(WaylandScale, IntegerScaleIsADpiAndWholeDevicePixels)
{
    WaylandScale two = WaylandScale::Integer(2);
    EXPECT_EQ(two.Dpi(), 192);
    EXPECT_EQ(two.BufferScale(), 2);
    EXPECT_EQ(two.ToDevice(Size { 248, 243 }), (Size { 496, 486 }));
    // An odd device size asked for comes out a multiple of the scale, as set_buffer_scale needs.
    EXPECT_EQ(two.ToDevice(two.ToLogical({ 497, 487 })), (Size { 498, 488 }));
    // A position inside a logical pixel lands on the device pixel under it.
    EXPECT_EQ(two.ToDevice(10.75, 3.25), (Point { 21, 6 }));
    EXPECT_EQ(two.ToDevice(-0.5, 0.0), (Point { -1, 0 }));
    // A scale of 0 (an output that has not said) is 1.
    EXPECT_EQ(WaylandScale::Integer(0).Dpi(), 96);
}

// Every resolution goes through one rule, whichever system it comes from; a Wayland
// output's scale is one, so an output claiming 300 is drawn for at 10 (960 dpi).
TEST(Resolution, EverySourceIsKeptTo24To960Dpi)
{
    struct Case {
        double dpi;
        int bounded;
    } cases[] = { { 96, 96 }, { 150.4, 150 }, { 10, 24 }, { 1e9, 960 }, { 0, 96 }, { -5, 96 },
        { std::nan(""), 96 }, { INFINITY, 96 } };
    for (const Case& c : cases)
        EXPECT_EQ(BoundedDpi(c.dpi), c.bounded) << c.dpi;

    for (int scale : { 10, 11, 300, 1000, 10'000'000, INT32_MAX }) {
        WaylandScale bounded = WaylandScale::Integer(scale);
        EXPECT_EQ(bounded.Dpi(), k_highest_dpi) << scale;
        EXPECT_EQ(bounded.BufferScale(), 10) << scale;
        EXPECT_EQ(bounded.ToDevice(Size { 496, 486 }), (Size { 4960, 4860 })) << scale;
    }
    EXPECT_EQ(WaylandScale::Fractional(UINT32_MAX).Dpi(), k_highest_dpi);
    EXPECT_EQ(WaylandScale::Fractional(1200).Dpi(), k_highest_dpi);
    EXPECT_EQ(WaylandScale::Fractional(1).Dpi(), k_lowest_dpi);
    EXPECT_EQ(WaylandScale::Fractional(30).ToDevice(Size { 496, 486 }), (Size { 124, 122 }));
}

TEST(WaylandScale, FractionalScaleDrawsRoundedDevicePixelsShownThroughAViewport)
{
    struct Case {
        uint32_t numerator;
        Size logical;
        Size device;
        int dpi;
    } cases[] = {
        { 180, { 496, 486 }, { 744, 729 }, 144 }, // 1.5
        { 150, { 333, 101 }, { 416, 126 }, 120 }, // 1.25: 416.25 and 126.25 round down
        { 210, { 3, 1 }, { 5, 2 }, 168 }, // 1.75: 5.25 and 1.75
        { 120, { 496, 486 }, { 496, 486 }, 96 },
    };
    for (const Case& c : cases) {
        WaylandScale scale = WaylandScale::Fractional(c.numerator);
        EXPECT_FALSE(scale.IsInteger());
        EXPECT_EQ(scale.BufferScale(), 1) << c.numerator;
        EXPECT_EQ(scale.ToDevice(c.logical), c.device) << c.numerator;
        EXPECT_EQ(scale.Dpi(), c.dpi) << c.numerator;
        EXPECT_EQ(scale.ToLogical(c.device), c.logical) << c.numerator;
    }
    EXPECT_EQ(WaylandScale::Fractional(180).ToLogical({ 0, 1 }), (Size { 1, 1 }));
}

namespace {

// The logical screen the outputs make, for the sizing rules.
constexpr Size k_screen { 1280, 1024 };

}

TEST(ToplevelSizing, ZeroLeavesTheSizeToTheWindowWhichKeepsItsNormalSize)
{
    ToplevelSizing sizing({ 248, 243 }, ToplevelSizing::Resizing::Free, k_screen);
    // The first configure of many compositors proposes nothing.
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Normal, k_screen), (Size { 248, 243 }));
    EXPECT_EQ(sizing.Configure({ 1280, 1000 }, ToplevelState::Maximized, k_screen), (Size { 1280, 1000 }));
    EXPECT_EQ(sizing.Normal(), (Size { 248, 243 }));
    // Unmaximised with 0 x 0: back to the size before, not the maximised one.
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Normal, k_screen), (Size { 248, 243 }));
    // One side proposed, the other left.
    EXPECT_EQ(sizing.Configure({ 300, 0 }, ToplevelState::Normal, k_screen), (Size { 300, 243 }));
    EXPECT_EQ(sizing.Normal(), (Size { 300, 243 }));
    sizing.Request({ 400, 200 }, k_screen);
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Fullscreen, k_screen), (Size { 400, 200 }));
}

TEST(ToplevelSizing, AFixedSizeWindowIgnoresProposals)
{
    ToplevelSizing sizing({ 200, 100 }, ToplevelSizing::Resizing::Fixed, k_screen);
    EXPECT_EQ(sizing.Configure({ 1280, 1000 }, ToplevelState::Maximized, k_screen), (Size { 200, 100 }));
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Normal, k_screen), (Size { 200, 100 }));
}

// A compositor's proposal, and the program's own request, are taken no larger than the
// screen: a window of 30000 x 30000 would want 3.6 GB of buffers.
TEST(ToplevelSizing, NoSideIsTakenLargerThanTheScreen)
{
    ToplevelSizing sizing({ 100000, 100 }, ToplevelSizing::Resizing::Free, k_screen);
    EXPECT_EQ(sizing.Current(), (Size { 1280, 100 }));
    for (ToplevelState state : { ToplevelState::Normal, ToplevelState::Maximized, ToplevelState::Fullscreen })
        EXPECT_EQ(sizing.Configure({ 30000, 16384 }, state, k_screen), k_screen);
    EXPECT_EQ(sizing.Configure({ INT32_MAX, 500 }, ToplevelState::Normal, k_screen), (Size { 1280, 500 }));
    EXPECT_EQ(sizing.Normal(), (Size { 1280, 500 }));
    sizing.Request({ 5000, 5000 }, k_screen);
    EXPECT_EQ(sizing.Current(), k_screen);
    // A smaller window is what it was; a screen that grew lets it grow.
    EXPECT_EQ(sizing.Configure({ 248, 243 }, ToplevelState::Normal, k_screen), (Size { 248, 243 }));
    EXPECT_EQ(
        sizing.Configure({ 2560, 1440 }, ToplevelState::Maximized, { 2560, 1440 }), (Size { 2560, 1440 }));
}

// The pool's size is an int32 on the wire: one that would wrap is none at all.
TEST(WaylandBuffer, APoolLargerThanTheProtocolCarriesIsNone)
{
    struct Case {
        Size size;
        std::optional<int32_t> bytes;
    } cases[] = {
        { { 496, 486 }, 964224 },
        { { 23170, 23170 }, 2147395600 },
        { { 23171, 23171 }, std::nullopt }, // 2147488964 bytes: wrapped, -2147478332
        { { 30000, 30000 }, std::nullopt },
        { { INT32_MAX, 1 }, std::nullopt }, // its stride alone wraps
        { { 0, 100 }, std::nullopt },
        { { 100, -1 }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaylandBuffer::PoolBytes(c.size), c.bytes) << c.size.width << " x " << c.size.height;
}

TEST(KeyRepeat, RepeatsAtTheRateAfterTheDelayUntilReleased)
{
    KeyRepeat repeat;
    repeat.SetRate(25, 600);
    Clock::time_point t0 {};
    repeat.Press(105, t0);
    EXPECT_EQ(repeat.Deadline(), t0 + 600ms);
    EXPECT_FALSE(repeat.Due(t0 + 599ms));
    EXPECT_EQ(repeat.Due(t0 + 600ms), 105u);
    EXPECT_EQ(repeat.Deadline(), t0 + 640ms);
    EXPECT_FALSE(repeat.Due(t0 + 639ms));
    EXPECT_EQ(repeat.Due(t0 + 640ms), 105u);
    // A loop that was late by seconds gets one repeat, then the rate again from now.
    EXPECT_EQ(repeat.Due(t0 + 5s), 105u);
    EXPECT_EQ(repeat.Deadline(), t0 + 5s + 40ms);
    // Releasing another key leaves the held one repeating; releasing it stops.
    repeat.Release(30);
    EXPECT_TRUE(repeat.Deadline());
    repeat.Release(105);
    EXPECT_FALSE(repeat.Deadline());
    EXPECT_FALSE(repeat.Due(t0 + 10s));
}

TEST(KeyRepeat, TheLastKeyPressedRepeatsAndARateOfZeroTurnsRepeatOff)
{
    KeyRepeat repeat;
    repeat.SetRate(33, 500);
    Clock::time_point t0 {};
    repeat.Press(105, t0);
    repeat.Press(106, t0 + 100ms);
    repeat.Release(105);
    EXPECT_EQ(repeat.Due(t0 + 600ms), 106u);
    repeat.Stop();
    EXPECT_FALSE(repeat.Deadline());

    repeat.SetRate(0, 500);
    repeat.Press(105, t0);
    EXPECT_FALSE(repeat.Deadline());
    // Turned off while a key is held, the key stops repeating.
    repeat.SetRate(25, 500);
    repeat.Press(105, t0);
    repeat.SetRate(0, 500);
    EXPECT_FALSE(repeat.Due(t0 + 1s));
}

// However fast the compositor says, the presses keep a gap the program can do its work in.
TEST(KeyRepeat, ARateAboveTheFastestIsTheFastest)
{
    for (int32_t rate : { 101, 10'000'000, INT32_MAX }) {
        KeyRepeat repeat;
        repeat.SetRate(rate, 0);
        Clock::time_point t0 {};
        repeat.Press(105, t0);
        EXPECT_EQ(repeat.Due(t0), 105u) << rate;
        EXPECT_EQ(repeat.Deadline(), t0 + 1000ms / KeyRepeat::k_max_per_second) << rate;
        EXPECT_FALSE(repeat.Due(t0 + 9ms)) << rate;
    }
}

TEST(Keys, KeypadArrowsAndPagingKeysAreTheMainBlocksAndOthersPassThrough)
{
    struct Case {
        uint32_t keypad, main;
    } cases[] = {
        { Key::KeypadHome, Key::Home },
        { Key::KeypadLeft, Key::Left },
        { Key::KeypadUp, Key::Up },
        { Key::KeypadRight, Key::Right },
        { Key::KeypadDown, Key::Down },
        { Key::KeypadPageUp, Key::PageUp },
        { Key::KeypadPageDown, Key::PageDown },
        { Key::KeypadEnd, Key::End },
        { Key::KeypadEnter, Key::KeypadEnter },
        { 0xffb4, 0xffb4 }, // KP_4 with Num Lock on stays a digit
        { Key::Home, Key::Home },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainBlockKey(c.keypad), c.main) << std::hex << c.keypad;
}

namespace {

// One report of wl_pointer's scroll events.
struct AxisReport {
    enum Kind { Value, Discrete, Value120, Frame } kind;
    uint32_t axis { 0 };
    double amount { 0 };
};

// What the frames of a run of reports scroll, summed, and how many scroll events they made.
std::pair<ScrollAmount, int> Scrolled(uint32_t seat_version, std::initializer_list<AxisReport> reports)
{
    WaylandAxisFrame frame(seat_version);
    ScrollAmount total;
    int events = 0;
    for (const AxisReport& report : reports) {
        std::optional<ScrollAmount> scrolled;
        switch (report.kind) {
        case AxisReport::Value:
            scrolled = frame.Axis(report.axis, report.amount);
            break;
        case AxisReport::Discrete:
            frame.Discrete(report.axis, int32_t(report.amount));
            break;
        case AxisReport::Value120:
            frame.Value120(report.axis, int32_t(report.amount));
            break;
        case AxisReport::Frame:
            scrolled = frame.Frame();
            break;
        }
        if (scrolled) {
            total.right += scrolled->right;
            total.down += scrolled->down;
            ++events;
        }
    }
    return { total, events };
}

}

TEST(WaylandAxisFrame, TheFinestReportOfAFrameCountsOnceAndContinuousSourcesGiveFractions)
{
    using R = AxisReport;
    constexpr uint32_t v = 0, h = 1;
    struct Case {
        const char* what;
        uint32_t seat_version;
        std::initializer_list<AxisReport> reports;
        ScrollAmount scrolled;
        int events;
    } cases[] = {
        { "a wheel notch on seat 8: value120 over the axis value", 8,
            { { R::Value, v, 15 }, { R::Value120, v, 120 }, { R::Frame } }, { 0, 1 }, 1 },
        { "a high-resolution wheel's quarter notch", 8,
            { { R::Value120, v, -30 }, { R::Value, v, -3.75 }, { R::Frame } }, { 0, -0.25 }, 1 },
        { "a wheel notch up on seat 7: the discrete step over the axis value", 7,
            { { R::Value, v, -15 }, { R::Discrete, v, -1 }, { R::Frame } }, { 0, -1 }, 1 },
        { "a touchpad: the axis value, ten units a notch, on both axes", 7,
            { { R::Value, v, 4.5 }, { R::Value, h, -20 }, { R::Frame } }, { -2, 0.45 }, 1 },
        { "two frames stay apart: the discrete step of one is not the other's", 7,
            { { R::Value, v, 15 }, { R::Discrete, v, 1 }, { R::Frame }, { R::Value, v, 2 }, { R::Frame } },
            { 0, 1.2 }, 2 },
        { "a frame with no scroll (motion, axis_stop) makes no event", 8, { { R::Frame } }, { 0, 0 }, 0 },
        { "an axis the client does not know is ignored", 8, { { R::Value120, 2, 120 }, { R::Frame } },
            { 0, 0 }, 0 },
        { "a seat before frames: each axis event scrolls at once", 4,
            { { R::Value, v, 10 }, { R::Value, h, 5 } }, { 0.5, 1 }, 2 },
    };
    for (const Case& c : cases) {
        auto [scrolled, events] = Scrolled(c.seat_version, c.reports);
        EXPECT_DOUBLE_EQ(scrolled.right, c.scrolled.right) << c.what;
        EXPECT_DOUBLE_EQ(scrolled.down, c.scrolled.down) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
    }
}

TEST(WaylandScale, ASurfaceDrawsAtTheLargestScaleOfTheOutputsItIsOn)
{
    const WaylandScale two = WaylandScale::Integer(2);
    struct Case {
        const char* what;
        std::vector<int> output_scales;
        WaylandScale expected;
    } cases[] = {
        { "moved to an output of scale 2", { 2 }, two },
        { "moved back to one of scale 1", { 1 }, WaylandScale::Integer(1) },
        { "across two outputs: crisp on both", { 1, 3 }, WaylandScale::Integer(3) },
        { "on no output (hidden): the scale it has", {}, two },
        { "on an output that went", { 0 }, two },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaylandScale::OfOutputs(c.output_scales, two), c.expected) << c.what;
    EXPECT_EQ(WaylandScale::Fractional(180).WholeScale(), 2);
    EXPECT_EQ(WaylandScale::Integer(2).WholeScale(), 2);
}

TEST(WaylandCursor, AnImageIsShownAtTheLargestScaleThatDividesItsSides)
{
    EXPECT_EQ(WaylandCursor::BufferScale(48, 48, 2), 2);
    // A theme without the size asked for gives the nearest it has.
    EXPECT_EQ(WaylandCursor::BufferScale(32, 32, 3), 2);
    EXPECT_EQ(WaylandCursor::BufferScale(33, 32, 2), 1);
    EXPECT_EQ(WaylandCursor::BufferScale(24, 24, 0), 1);
}
