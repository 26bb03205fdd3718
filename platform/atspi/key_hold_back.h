// SPDX-License-Identifier: MIT
#pragma once

// The keys offered to the assistive technology's listeners, held back from the program while
// their answers are pending: a key is released when the listeners let it pass, or when its
// deadline passes unanswered (a registry that hangs costs each key no more than that), and
// dropped when they consume it. Keys leave in the order they came, so that one offered behind
// a pending one, or one that needed no offer, never overtakes it.

#include "platform/backend.h"

#include <deque>
#include <optional>
#include <vector>

namespace platform {

enum class KeyVerdict { Passed, Consumed };

class KeyHoldBack {
public:
    /// Holds a key: `question` numbers the offer whose answer it waits for, none when it was not
    /// offered (it then only waits for the keys before it).
    void Hold(const Event& key, std::optional<uint32_t> question, Clock::time_point deadline);
    /// The answer to a question; false when no key still waits for it (late, or not one asked).
    bool Answer(uint32_t question, KeyVerdict verdict);
    /// The keys free to go by now, in the order held, less the consumed ones.
    std::vector<Event> Release(Clock::time_point now);
    /// Every key held but the consumed ones, in order, answered or not: for a bus that is gone.
    std::vector<Event> ReleaseAll();
    /// When the first key still waiting is released unanswered.
    std::optional<Clock::time_point> Deadline() const;
    bool Empty() const { return m_held.empty(); }

private:
    struct Held {
        Event key;
        std::optional<uint32_t> question;
        Clock::time_point deadline;
        std::optional<KeyVerdict> verdict;
    };

    std::deque<Held> m_held;
};

}
