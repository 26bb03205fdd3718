// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

namespace platform {

/// Connects to the compositor named by $WAYLAND_DISPLAY (wayland-0 without it), or says why it cannot.
OpenedDisplay OpenWaylandDisplay(const ProgramIdentity& program);

}
