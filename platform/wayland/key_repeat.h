// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace platform {

// Wayland leaves key repeat to the client: the compositor says how fast and
// after how long, and the client makes the presses itself.
class KeyRepeat {
public:
    /// The fastest repeat taken: four times the usual 25 a second, past what anyone can
    /// let go of a key in time for, and far under what would leave the program no time
    /// between presses for anything else (a compositor may claim any rate).
    static constexpr int32_t k_max_per_second = 100;

    /// Presses a second and the delay before the first, as wl_keyboard.repeat_info
    /// sends them; a rate of 0 (or less) turns repeat off, one above k_max_per_second is that.
    void SetRate(int32_t per_second, int32_t delay_ms)
    {
        m_per_second = std::min(per_second, k_max_per_second);
        m_delay = std::chrono::milliseconds(delay_ms < 0 ? 0 : delay_ms);
        if (m_per_second <= 0)
            m_held.reset();
    }

    /// A key went down: it repeats until released or another key goes down.
    void Press(uint32_t scancode, Clock::time_point now)
    {
        if (m_per_second <= 0)
            return;
        m_held = scancode;
        m_next = now + m_delay;
    }
    void Release(uint32_t scancode)
    {
        if (m_held == scancode)
            m_held.reset();
    }
    /// The keyboard focus went: nothing repeats into another window.
    void Stop() { m_held.reset(); }

    /// When the next repeat is due, if a key repeats.
    std::optional<Clock::time_point> Deadline() const
    {
        return m_held ? std::optional(m_next) : std::nullopt;
    }
    /// The held key's scancode when a repeat is due by now; the next is then scheduled.
    /// A loop that was late gets one repeat, not the backlog.
    std::optional<uint32_t> Due(Clock::time_point now)
    {
        if (!m_held || now < m_next)
            return std::nullopt;
        auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / m_per_second;
        m_next += interval;
        if (m_next <= now)
            m_next = now + interval;
        return m_held;
    }

private:
    int32_t m_per_second { 0 };
    Clock::duration m_delay {};
    std::optional<uint32_t> m_held;
    Clock::time_point m_next {};
};

}
