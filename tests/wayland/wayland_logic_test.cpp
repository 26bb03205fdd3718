// SPDX-License-Identifier: MIT
// The Wayland backend's arithmetic and rules that need no compositor.
#include "platform/keys.h"
#include "platform/wayland/key_repeat.h"
#include "platform/wayland/toplevel_sizing.h"
#include "platform/wayland/wayland_scale.h"

#include <gtest/gtest.h>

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

TEST(ToplevelSizing, ZeroLeavesTheSizeToTheWindowWhichKeepsItsNormalSize)
{
    ToplevelSizing sizing({ 248, 243 }, ToplevelSizing::Resizing::Free);
    // The first configure of many compositors proposes nothing.
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Normal), (Size { 248, 243 }));
    EXPECT_EQ(sizing.Configure({ 1280, 1000 }, ToplevelState::Maximized), (Size { 1280, 1000 }));
    EXPECT_EQ(sizing.Normal(), (Size { 248, 243 }));
    // Unmaximised with 0 x 0: back to the size before, not the maximised one.
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Normal), (Size { 248, 243 }));
    // One side proposed, the other left.
    EXPECT_EQ(sizing.Configure({ 300, 0 }, ToplevelState::Normal), (Size { 300, 243 }));
    EXPECT_EQ(sizing.Normal(), (Size { 300, 243 }));
    sizing.Request({ 400, 200 });
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Fullscreen), (Size { 400, 200 }));
}

TEST(ToplevelSizing, AFixedSizeWindowIgnoresProposals)
{
    ToplevelSizing sizing({ 200, 100 }, ToplevelSizing::Resizing::Fixed);
    EXPECT_EQ(sizing.Configure({ 1280, 1000 }, ToplevelState::Maximized), (Size { 200, 100 }));
    EXPECT_EQ(sizing.Configure({ 0, 0 }, ToplevelState::Normal), (Size { 200, 100 }));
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
