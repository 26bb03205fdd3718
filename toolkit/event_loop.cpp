// SPDX-License-Identifier: MIT
#include "toolkit/event_loop.h"

#include <algorithm>
#include <cassert>

namespace toolkit {

namespace {
    // Each turn runs the due timers, paints through the idle hook when no input is queued, waits
    // on the display no later than the earliest timer, then delivers any event and runs timers
    // again. The constructor stores the hooks and records the loop in a file-level pointer that
    // Current() returns until destruction. Exceptions from timers, painting and delivery go to the
    // report hook.
    EventLoop* g_current = nullptr;
}

EventLoop::EventLoop(platform::Display& display, EventLoopHooks hooks)
    : m_display(display)
    , m_hooks(std::move(hooks))
{
    assert(!g_current && "one event loop at a time");
    assert(m_hooks.deliver && m_hooks.paint_when_idle && m_hooks.report_exception);
    g_current = this;
}

EventLoop::~EventLoop()
{
    g_current = nullptr;
}

EventLoop* EventLoop::Current()
{
    return g_current;
}

void EventLoop::Turn()
{
    // The wait itself stays outside the handler: a failing display is not the user's error to read.
    try {
        RunDueTimers();
        if (!m_display.Pending())
            m_hooks.paint_when_idle();
    } catch (...) {
        ReportException();
        return;
    }
    // NextTimer bounds the wait so a timer fires even when no event arrives.
    std::optional<platform::Event> event = m_display.NextEvent(NextTimer());
    try {
        if (event)
            m_hooks.deliver(*event);
        RunDueTimers();
    } catch (...) {
        ReportException();
    }
}

void EventLoop::RunUntil(const std::function<bool()>& done)
{
    while (!done())
        Turn();
}

void EventLoop::ProcessQueued()
{
    // Stops early once Terminate was called, leaving queued events unhandled.
    while (m_display.Pending() && !m_terminated)
        Turn();
    try {
        RunDueTimers();
        m_hooks.paint_when_idle();
    } catch (...) {
        ReportException();
    }
}

int EventLoop::SetTimer(
    std::chrono::milliseconds first, std::chrono::milliseconds repeat, std::function<void()> callback)
{
    int id = m_next_timer_id++;
    m_timers.push_back({ id, m_display.Now() + first, repeat, std::move(callback) });
    return id;
}

void EventLoop::KillTimer(int id)
{
    std::erase_if(m_timers, [id](const Timer& t) { return t.id == id; });
}

std::optional<platform::Clock::time_point> EventLoop::NextTimer() const
{
    if (m_timers.empty())
        return std::nullopt;
    // Linear scan for the earliest due time; on a tie the first-set timer wins.
    return std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
        return a.due < b.due;
    })->due;
}

void EventLoop::RunDueTimers()
{
    platform::Clock::time_point now = m_display.Now();
    std::vector<int> due;
    for (const Timer& timer : m_timers) {
        if (timer.due <= now)
            due.push_back(timer.id);
    }
    // A callback may kill or start timers, so each one is looked up again before it runs.
    for (int id : due) {
        auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const Timer& t) { return t.id == id; });
        if (it == m_timers.end())
            continue;
        // Reschedules from now rather than from the old due time: due 100, run at 130, repeat 50
        // gives 180. A repeat of 0 is due again on the next run.
        it->due = now + it->repeat;
        // Copied because the callback may erase its own timer or add others, which would destroy
        // or move the stored function while it runs.
        std::function<void()> callback = it->callback;
        callback();
    }
}

}
