// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class TApplication;

/// The program's start, run and stop on an application object: initialise,
/// create the main form, run the loop. Whatever escapes is shown in the error
/// box. Returns the exit code: 0 after the main window was closed, 1 when the
/// program could not start.
int RunProgram(TApplication& application, const std::function<void(TApplication&)>& create_forms);
