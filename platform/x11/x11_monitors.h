// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"
#include "platform/x11/x11_xlib.h"

#include <vector>

namespace platform {

/// The monitors of the screen as RandR lists them, or as Xinerama does where
/// it knows of more; empty when neither knows of any.
std::vector<Rect> ReadMonitors(::Display* connection, ::Window root);

}
