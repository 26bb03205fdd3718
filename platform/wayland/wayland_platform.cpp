// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_platform.h"

#include "platform/wayland/wayland_display.h"

#include <wayland-client.h>

#include <cstdlib>
#include <string>

namespace platform {

// Connects through wl_display_connect(nullptr), which itself picks the socket from
// $WAYLAND_DISPLAY or wayland-0; the name is read here only to go into messages. The app id falls
// back to the class name when empty, and a WaylandDisplay whose Failure() is not empty becomes the
// returned error instead.
OpenedDisplay OpenWaylandDisplay(const ProgramIdentity& program)
{
    const char* named = std::getenv("WAYLAND_DISPLAY");
    const std::string name = named && *named ? named : "wayland-0";
    wl_display* connection = wl_display_connect(nullptr);
    if (!connection)
        return { nullptr, "cannot connect to the Wayland display \"" + name + "\"" };
    auto display = std::make_unique<WaylandDisplay>(
        connection, name, program.app_id.empty() ? program.class_name : program.app_id, program.report_fault);
    if (!display->Failure().empty())
        return { nullptr, display->Failure() };
    return { std::move(display), {} };
}

}
