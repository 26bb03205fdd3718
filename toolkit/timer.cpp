#include "toolkit/timer.h"

#include "toolkit/application.h"

void TRepeatTimer::Start(
    std::chrono::milliseconds first, std::chrono::milliseconds repeat, std::function<void()> callback)
{
    Stop();
    m_id = Application->SetTimer(first, repeat, std::move(callback));
}

void TRepeatTimer::Stop()
{
    if (m_id && Application)
        Application->KillTimer(m_id);
    m_id = 0;
}
