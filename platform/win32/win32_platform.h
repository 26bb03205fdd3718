// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

namespace platform {

/// Opens the Windows desktop for the program: registers its window class (the
/// identity's class name), or says why it cannot.
OpenedDisplay OpenWin32Display(const ProgramIdentity& program);

/// The running executable's full path (GetModuleFileNameW), in UTF-8.
std::string ExecutablePath();

}
