// SPDX-License-Identifier: MIT
#include "app/program.h"
#include "platform/win32/win32_platform.h"
#include "toolkit/application.h"
#include "toolkit/core/exception.h"
#include "toolkit/graphics/text.h"
#include "ui/Unit1.h"

#include <cstdio>

namespace {

void PrintLine(std::string_view line)
{
    std::fprintf(stderr, "zoom: %.*s\n", int(line.size()), line.data());
}

}

// A GUI program (linked with -mwindows): the C runtime still starts it at main.
int main(int, char**)
{
    // The font configuration loads while the window class registers and the form is read.
    toolkit::StartTextSetUp();
    platform::OpenedDisplay opened = platform::OpenWin32Display(
        { .class_name = "zoom", .report_fault = PrintLine, .interface_colours = {} });
    if (!opened.display) {
        PrintLine(opened.failure);
        return 1;
    }
    try {
        TApplication application(std::move(opened.display), platform::ExecutablePath());
        return RunProgram(application, [](TApplication& app) { app.CreateForm(Form1); });
    } catch (const Exception& error) {
        // Only a damaged executable fails before there is an application to report it.
        PrintLine(error.Message());
        return 1;
    }
}
