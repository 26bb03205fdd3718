#include "app/program.h"
#include "platform/x11/x11_platform.h"
#include "toolkit/application.h"
#include "toolkit/core/exception.h"
#include "toolkit/graphics/colors.h"
#include "toolkit/graphics/text.h"
#include "ui/Unit1.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {

std::string ExecutablePath(const char* fallback)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string(fallback);
}

void PrintLine(std::string_view line)
{
    std::fprintf(stderr, "zoom: %.*s\n", int(line.size()), line.data());
}

}

int main(int, char** argv)
{
    // The font configuration loads while the display connection opens and the form is read.
    toolkit::StartTextSetUp();
    platform::OpenedDisplay opened = platform::OpenX11Display({ .class_name = "zoom",
        .report_fault = PrintLine,
        .interface_colours = toolkit::InterfaceColours() });
    if (!opened.display) {
        PrintLine(opened.failure);
        return 1;
    }
    try {
        TApplication application(std::move(opened.display), ExecutablePath(argv[0]));
        return RunProgram(application, [](TApplication& app) { app.CreateForm(Form1); });
    } catch (const Exception& error) {
        // Only a damaged executable fails before there is an application to report it.
        PrintLine(error.Message());
        return 1;
    }
}
