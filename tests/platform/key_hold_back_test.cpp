// SPDX-License-Identifier: MIT
// Keys held back from the program while the assistive technology decides on them: they leave in
// the order they came, consumed ones never, and an unanswered one no later than its deadline.

#include "platform/atspi/key_hold_back.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Clock;
using platform::Event;
using platform::KeyHoldBack;
using platform::KeyVerdict;
using namespace std::chrono_literals;

Event Key(uint32_t key)
{
    return { .kind = platform::EventKind::KeyDown, .key = key };
}

std::vector<uint32_t> Keys(const std::vector<Event>& events)
{
    std::vector<uint32_t> keys;
    for (const Event& event : events)
        keys.push_back(event.key);
    return keys;
}

TEST(KeyHoldBack, KeysLeaveInTheOrderTheyCameAndConsumedOnesNever)
{
    Clock::time_point t0 {};
    KeyHoldBack keys;
    keys.Hold(Key(1), 11u, t0 + 150ms);
    keys.Hold(Key(2), std::nullopt, t0 + 150ms); // not offered: it only waits for the one before
    keys.Hold(Key(3), 13u, t0 + 160ms);
    keys.Hold(Key(4), 14u, t0 + 170ms);

    EXPECT_TRUE(keys.Answer(13, KeyVerdict::Passed));
    EXPECT_TRUE(Keys(keys.Release(t0)).empty()) << "a key overtook the one pending before it";
    EXPECT_TRUE(keys.Answer(11, KeyVerdict::Consumed));
    EXPECT_EQ(Keys(keys.Release(t0)), (std::vector<uint32_t> { 2, 3 }));
    EXPECT_EQ(keys.Deadline(), t0 + 170ms);
    EXPECT_TRUE(keys.Answer(14, KeyVerdict::Consumed));
    EXPECT_TRUE(Keys(keys.Release(t0)).empty());
    EXPECT_TRUE(keys.Empty());
}

TEST(KeyHoldBack, AnUnansweredKeyGoesAtItsDeadlineAndALateAnswerFindsNothing)
{
    Clock::time_point t0 {};
    KeyHoldBack keys;
    keys.Hold(Key(1), 11u, t0 + 150ms);
    keys.Hold(Key(2), 12u, t0 + 180ms);
    EXPECT_EQ(keys.Deadline(), t0 + 150ms);
    EXPECT_TRUE(keys.Release(t0 + 149ms).empty());
    EXPECT_EQ(Keys(keys.Release(t0 + 150ms)), (std::vector<uint32_t> { 1 }));
    EXPECT_FALSE(keys.Answer(11, KeyVerdict::Consumed)) << "an answer after the deadline changed nothing";
    EXPECT_EQ(keys.Deadline(), t0 + 180ms);
    // Answered, the next is free at once: the deadline says so.
    EXPECT_TRUE(keys.Answer(12, KeyVerdict::Passed));
    EXPECT_LE(keys.Deadline(), t0);
    EXPECT_FALSE(keys.Answer(99, KeyVerdict::Passed)) << "an answer to a question never asked";
}

TEST(KeyHoldBack, ABusThatGoesReleasesEveryKeyButTheConsumed)
{
    KeyHoldBack keys;
    Clock::time_point t0 {};
    keys.Hold(Key(1), 11u, t0 + 150ms);
    keys.Hold(Key(2), 12u, t0 + 150ms);
    keys.Hold(Key(3), std::nullopt, t0 + 150ms);
    keys.Answer(12, KeyVerdict::Consumed);
    EXPECT_EQ(Keys(keys.ReleaseAll()), (std::vector<uint32_t> { 1, 3 }));
    EXPECT_TRUE(keys.Empty());
    EXPECT_EQ(keys.Deadline(), std::nullopt);
}

}
