// SPDX-License-Identifier: MIT
#include "app/program.h"

#include "toolkit/application.h"
#include "toolkit/core/exception.h"
#include "toolkit/error_report.h"
#include "toolkit/graphics/colors.h"
#include "toolkit/graphics/text.h"
#include "ui/Unit1.h"

#include <string>

int Main(std::string_view executable_path, DisplayOpener open_display)
{
    // Every line on standard error starts with the title the error box would have had as caption.
    const std::string title = toolkit::ApplicationTitleFromPath(executable_path);
    auto print_line = [&title](std::string_view line) { toolkit::PrintErrorLine(title, line); };
    // The font configuration loads while the display connection opens and the form is read.
    toolkit::StartTextSetUp();
    platform::OpenedDisplay opened = open_display({ .class_name = "zoom",
        .report_fault = print_line,
        .interface_colours = toolkit::InterfaceColours() });
    if (!opened.display) {
        print_line(opened.failure);
        return 1;
    }
    try {
        TApplication application(std::move(opened.display), executable_path);
        return RunProgram(application, [](TApplication& app) { app.CreateForm(Form1); });
    } catch (const Exception& error) {
        // Only a damaged executable fails before there is an application to report it.
        print_line(error.Message());
        return 1;
    }
}

int RunProgram(TApplication& application, const std::function<void(TApplication&)>& create_forms)
{
    try {
        application.Initialize();
        create_forms(application);
        application.Run();
        return 0;
    } catch (...) {
        // Whatever is not an Exception is reported as an empty one: a box with a caption and no text.
        toolkit::CaughtError caught = toolkit::ClassifyCurrentException();
        application.ShowException(
            Exception(caught.kind == toolkit::CaughtError::Kind::Foreign ? std::string() : caught.message));
    }
    return 1;
}
