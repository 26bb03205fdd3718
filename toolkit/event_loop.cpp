// SPDX-License-Identifier: MIT
#include "toolkit/event_loop.h"

namespace toolkit {

namespace {
    EventLoop* g_current = nullptr;
}

EventLoop* CurrentEventLoop()
{
    return g_current;
}

void SetCurrentEventLoop(EventLoop* loop)
{
    g_current = loop;
}

}
