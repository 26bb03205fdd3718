// SPDX-License-Identifier: MIT
#include "toolkit/timer.h"

#include "toolkit/event_loop.h"

// Start first stops any running timer, then registers the callback with the current event loop;
// without a loop nothing is scheduled and Running stays false.
void TRepeatTimer::Start(
    std::chrono::milliseconds first, std::chrono::milliseconds repeat, std::function<void()> callback)
{
    Stop();
    if (toolkit::EventLoop* loop = toolkit::EventLoop::Current())
        m_id = loop->SetTimer(first, repeat, std::move(callback));
}

void TRepeatTimer::Stop()
{
    if (toolkit::EventLoop* loop = toolkit::EventLoop::Current(); m_id && loop)
        loop->KillTimer(m_id);
    m_id = 0;
}
