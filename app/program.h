// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

#include <functional>
#include <string_view>

class TApplication;

/// Opens a display. Each entry point hands in its backend's.
using DisplayOpener = platform::OpenedDisplay (*)(const platform::ProgramIdentity& program);

/// The program: opens the display with `open_display`, makes the application
/// for the executable at `executable_path` and runs the program on it. Every
/// failure is reported; the exit code is RunProgram's, or 1 when there is no
/// display or no application.
int Main(std::string_view executable_path, DisplayOpener open_display);

/// The program's start, run and stop on an application object: initialise,
/// create the main form, run the loop. Whatever escapes is shown in the error
/// box. Returns the exit code: 0 after the main window was closed, 1 when the
/// program could not start.
int RunProgram(TApplication& application, const std::function<void(TApplication&)>& create_forms);
