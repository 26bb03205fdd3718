// SPDX-License-Identifier: MIT
#pragma once

// The loop below the forms: it waits on the display, runs the timers and turns
// until its owner's condition holds. What it does with an event, when it is
// idle and when something throws is handed in, so it knows no form.

#include "platform/backend.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace toolkit {

struct EventLoopHooks {
    /// Hands an event to the owner of its window.
    std::function<void(const platform::Event&)> deliver;
    /// Runs when no input is queued, before the loop waits.
    std::function<void()> paint_when_idle;
    /// Answers the exception being handled; called only inside a catch block.
    std::function<void()> report_exception;
};

/// One per process: made, it is the current loop until it is destroyed.
class EventLoop {
public:
    EventLoop(platform::Display& display, EventLoopHooks hooks);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    /// The loop that exists, or null.
    static EventLoop* Current();

    platform::Display& Display() const { return m_display; }

    /// The callback runs first after `first`, then every `repeat`, until KillTimer.
    int SetTimer(
        std::chrono::milliseconds first, std::chrono::milliseconds repeat, std::function<void()> callback);
    void KillTimer(int id);

    /// Handles one event, or paints and waits when none is queued; what throws is reported.
    void Turn();
    /// Turns until `done` holds; it is asked before every turn.
    void RunUntil(const std::function<bool()>& done);
    /// Handles everything queued, runs the due timers and paints, without waiting.
    void ProcessQueued();
    /// Reports the exception being handled through the hook; call only inside a catch block.
    void ReportException() { m_hooks.report_exception(); }

    /// Asks every run of the loop to end; Terminated() stays true from then on.
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }

private:
    struct Timer {
        int id;
        platform::Clock::time_point due;
        std::chrono::milliseconds repeat;
        std::function<void()> callback;
    };

    void RunDueTimers();
    std::optional<platform::Clock::time_point> NextTimer() const;

    platform::Display& m_display;
    EventLoopHooks m_hooks;
    std::vector<Timer> m_timers;
    int m_next_timer_id { 1 };
    bool m_terminated { false };
};

}
