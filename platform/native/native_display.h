// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

namespace platform {

/// The desktop's own window system: a Wayland compositor where one answers
/// ($WAYLAND_DISPLAY, or wayland-0 in $XDG_RUNTIME_DIR), the X server of
/// $DISPLAY otherwise. A compositor that draws no frames around its windows gives way to
/// its X server (of $DISPLAY) where there is one. Fails with one line that names both.
OpenedDisplay OpenNativeDisplay(const ProgramIdentity& program);

}
