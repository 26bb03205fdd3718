// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_platform.h"

#include "platform/wayland/wayland_display.h"

#include <wayland-client.h>

#include <cstdlib>

namespace platform {

OpenedDisplay OpenWaylandDisplay(const ProgramIdentity& program)
{
    wl_display* connection = wl_display_connect(nullptr);
    if (!connection) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        return { nullptr,
            std::string("cannot connect to the Wayland display \"") + (name ? name : "wayland-0") + "\"" };
    }
    auto display = std::make_unique<WaylandDisplay>(
        connection, program.app_id.empty() ? program.class_name : program.app_id, program.report_fault);
    if (!display->Failure().empty())
        return { nullptr, display->Failure() };
    return { std::move(display), {} };
}

}
