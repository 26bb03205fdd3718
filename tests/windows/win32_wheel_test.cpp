// SPDX-License-Identifier: MIT
#include "platform/win32/win32_wheel.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// A wheel message's wparam as Windows packs it: the key state below, the signed delta above. On
// 64-bit Windows the bits past the first 32 are not the message's and must be ignored.
uintptr_t Packed(int delta, unsigned keys = 0, uintptr_t above = 0)
{
    // Casting through int16_t and then uint16_t keeps the delta's low 16 bits in two's complement,
    // so -120 becomes 0xFF88 in bits 16 to 31, while the key flags fill bits 0 to 15 and `above`
    // fills whatever lies past bit 31.
    return above | uintptr_t(uint16_t(int16_t(delta))) << 16 | keys;
}

}

TEST(Win32Wheel, EachMessageIsTheFractionOfANotchItCarries)
{
    struct Case {
        const char* what;
        unsigned message;
        uintptr_t wparam;
        double right;
        double down;
    };
    // Two shifts of 16 stay defined even where uintptr_t has only 32 bits, though that branch is
    // never taken there; on 64-bit builds the value sets bits 32 and up only.
    const uintptr_t high_bits = sizeof(uintptr_t) > 4 ? uintptr_t(0xABCD) << 16 << 16 : 0;
    // One notch is WHEEL_DELTA, and a positive delta turns into a negative `down`. For example,
    // Packed(30) gives 30 / 120 = 0.25 notch, expected as -0.25.
    const Case cases[] = {
        { "a notch away from the user scrolls up", WM_MOUSEWHEEL, Packed(WHEEL_DELTA), 0, -1 },
        { "a notch towards the user scrolls down", WM_MOUSEWHEEL, Packed(-WHEEL_DELTA), 0, 1 },
        { "a touchpad's quarter notch", WM_MOUSEWHEEL, Packed(30), 0, -0.25 },
        { "the least part a message can carry", WM_MOUSEWHEEL, Packed(-1), 0, 1.0 / 120 },
        { "a fast wheel's two notches in one message", WM_MOUSEWHEEL, Packed(240), 0, -2 },
        { "the largest turn back", WM_MOUSEWHEEL, Packed(-32768), 0, 32768.0 / 120 },
        { "the key state takes nothing from the delta", WM_MOUSEWHEEL,
            Packed(-60, MK_CONTROL | MK_SHIFT | MK_LBUTTON), 0, 0.5 },
        { "nor do bits past the message's own", WM_MOUSEWHEEL, Packed(-60, 0, high_bits), 0, 0.5 },
        { "a tilt to the right by half a notch", WM_MOUSEHWHEEL, Packed(60), 0.5, 0 },
        { "a notch to the left", WM_MOUSEHWHEEL, Packed(-WHEEL_DELTA, MK_SHIFT), -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE names the failing case. ASSERT_TRUE ends the test at the first message that
        // yields no amount, before the optional is dereferenced.
        std::optional<platform::ScrollAmount> amount = platform::WheelScroll(c.message, c.wparam);
        ASSERT_TRUE(amount);
        EXPECT_DOUBLE_EQ(amount->right, c.right);
        EXPECT_DOUBLE_EQ(amount->down, c.down);
    }
}

TEST(Win32Wheel, NoTurnAndOtherMessagesScrollNothing)
{
    // A zero delta yields no amount even when key flags are set. Other message kinds yield none
    // however large the delta they carry.
    EXPECT_FALSE(platform::WheelScroll(WM_MOUSEWHEEL, Packed(0, MK_CONTROL)));
    EXPECT_FALSE(platform::WheelScroll(WM_MOUSEHWHEEL, Packed(0)));
    EXPECT_FALSE(platform::WheelScroll(WM_MOUSEMOVE, Packed(WHEEL_DELTA)));
    EXPECT_FALSE(platform::WheelScroll(WM_VSCROLL, Packed(WHEEL_DELTA)));
}
