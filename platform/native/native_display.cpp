// SPDX-License-Identifier: MIT
#include "platform/native/native_display.h"

#include "platform/wayland/wayland_platform.h"
#include "platform/x11/x11_platform.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {

namespace {

    // Where libwayland would connect: an absolute $WAYLAND_DISPLAY, a name in the
    // runtime folder, or wayland-0 there.
    bool WaylandSocketNamed()
    {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        if (name && *name)
            return true;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        return runtime && *runtime
            && std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", ignored);
    }

}

OpenedDisplay OpenNativeDisplay(const ProgramIdentity& program)
{
    std::string wayland_failure = "no Wayland display is set";
    bool wayland_named = WaylandSocketNamed();
    if (wayland_named) {
        OpenedDisplay wayland = OpenWaylandDisplay(program);
        if (wayland.display)
            return wayland;
        wayland_failure = wayland.failure;
    }
    OpenedDisplay x11 = OpenX11Display(program);
    if (x11.display) {
        // A user who named a compositor is told, in its one line, why the window is on X instead.
        if (wayland_named && program.report_fault)
            program.report_fault(wayland_failure);
        return x11;
    }
    return { nullptr, wayland_failure + ", and " + x11.failure };
}

}
