// SPDX-License-Identifier: MIT
#include "platform/x11/x11_error_trap.h"

namespace platform {

namespace {

    // One count for the whole process: each trap resets it to zero on construction, so a trap made
    // while another lives wipes the outer one's count.
    int g_trapped_errors = 0;

    int CountError(::Display*, XErrorEvent*)
    {
        ++g_trapped_errors;
        return 0;
    }

}

X11ErrorTrap::X11ErrorTrap(::Display* display)
    : m_display(display)
{
    // Errors of earlier requests still belong to the regular handler.
    XSync(m_display, False);
    g_trapped_errors = 0;
    m_previous = XSetErrorHandler(CountError);
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Errors of the trapped requests have to reach CountError before the previous handler is put
    // back.
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
}

bool X11ErrorTrap::Failed()
{
    // Replies and errors arrive only after a round trip, so the count means nothing until the sync
    // returns.
    XSync(m_display, False);
    return g_trapped_errors > 0;
}

}
