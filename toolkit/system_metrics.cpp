// SPDX-License-Identifier: MIT
#include "toolkit/system_metrics.h"

#include "toolkit/event_loop.h"

namespace toolkit {

namespace {

    // Scales the standard part sizes from the 96 dpi they were designed at to a display's dpi,
    // rounding to nearest; for example, 17 at 144 dpi becomes (2448 + 48) / 96 = 26.
    constexpr int k_design_dpi = 96;

}

SystemMetrics SystemMetrics::AtDpi(int dpi)
{
    auto scaled
        = [dpi](int pixels) { return int((int64_t(pixels) * dpi + k_design_dpi / 2) / k_design_dpi); };
    return { scaled(17), scaled(8), scaled(32), { scaled(75), scaled(23) }, scaled(12), scaled(3) };
}

SystemMetrics SystemMetrics::Current()
{
    EventLoop* loop = EventLoop::Current();
    return AtDpi(loop ? loop->Display().Dpi() : k_design_dpi);
}

}
