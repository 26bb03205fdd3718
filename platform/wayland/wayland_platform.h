// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

namespace platform {

/// Connects to the compositor named by $WAYLAND_DISPLAY (wayland-0 without it), or says why it cannot.
OpenedDisplay OpenWaylandDisplay(const ProgramIdentity& program);

/// True when the compositor of a display OpenWaylandDisplay opened draws its windows' frames
/// (it offers server-side decorations); without, a window shows no title bar and no buttons.
bool CompositorDrawsFrames(const Display& wayland_display);

}
