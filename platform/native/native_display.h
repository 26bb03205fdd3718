// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

namespace platform {

/// The desktop's own window system: a Wayland compositor where one answers
/// ($WAYLAND_DISPLAY, or wayland-0 in $XDG_RUNTIME_DIR), the X server of
/// $DISPLAY otherwise, or also where the compositor draws no frames and libdecor cannot
/// be loaded to draw them. Fails with one line that names both.
OpenedDisplay OpenNativeDisplay(const ProgramIdentity& program);

}
