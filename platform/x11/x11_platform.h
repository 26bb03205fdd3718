// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

namespace platform {

/// Opens the X server named by $DISPLAY, or says why it cannot.
OpenedDisplay OpenX11Display(const ProgramIdentity& program);

}
