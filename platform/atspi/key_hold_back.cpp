// SPDX-License-Identifier: MIT
#include "platform/atspi/key_hold_back.h"

namespace platform {

// A key that was not offered is marked Passed at once. It then leaves as soon as every key ahead
// of it has left.
void KeyHoldBack::Hold(const Event& key, std::optional<uint32_t> question, Clock::time_point deadline)
{
    std::optional<KeyVerdict> verdict;
    if (!question)
        verdict = KeyVerdict::Passed;
    m_held.push_back({ key, question, deadline, verdict });
}

// Only the first unanswered key with that number takes the verdict. A second answer to the same
// question finds none and returns false.
bool KeyHoldBack::Answer(uint32_t question, KeyVerdict verdict)
{
    for (Held& held : m_held) {
        if (held.question == question && !held.verdict) {
            held.verdict = verdict;
            return true;
        }
    }
    return false;
}

std::vector<Event> KeyHoldBack::Release(Clock::time_point now)
{
    std::vector<Event> released;
    // Stops at the first key that is neither answered nor overdue. Every key behind it waits, even
    // one already Passed.
    while (!m_held.empty() && (m_held.front().verdict || now >= m_held.front().deadline)) {
        // An overdue key that was never answered has no verdict, which is not Consumed, so it is
        // released.
        if (m_held.front().verdict != KeyVerdict::Consumed)
            released.push_back(m_held.front().key);
        m_held.pop_front();
    }
    return released;
}

std::vector<Event> KeyHoldBack::ReleaseAll()
{
    // With time_point::max every deadline counts as passed.
    return Release(Clock::time_point::max());
}

std::optional<Clock::time_point> KeyHoldBack::Deadline() const
{
    if (m_held.empty())
        return std::nullopt;
    // An answered key at the front is free to go at once.
    return m_held.front().verdict ? Clock::time_point::min() : m_held.front().deadline;
}

}
