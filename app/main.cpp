// SPDX-License-Identifier: MIT
#include "app/program.h"
#include "platform/native/native_display.h"
#include "toolkit/application.h"
#include "toolkit/core/exception.h"
#include "toolkit/graphics/colors.h"
#include "toolkit/graphics/text.h"
#include "ui/Unit1.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string ExecutablePath(const char* fallback)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string(fallback);
}

// Descriptors 0 to 2 must be taken before anything is opened: closed, the X
// connection would become standard error, and the program's own lines would
// go down it.
void KeepStandardDescriptorsOpen()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) == -1)
            _exit(1);
    }
}

void PrintLine(std::string_view line)
{
    std::fprintf(stderr, "zoom: %.*s\n", int(line.size()), line.data());
}

}

int main(int, char** argv)
{
    KeepStandardDescriptorsOpen();
    // A write to a server that has gone fails into the lost-connection report instead of killing us silently.
    std::signal(SIGPIPE, SIG_IGN);
    // The font configuration loads while the display connection opens and the form is read.
    toolkit::StartTextSetUp();
    platform::OpenedDisplay opened = platform::OpenNativeDisplay({ .class_name = "zoom",
        .report_fault = PrintLine,
        .interface_colours = toolkit::InterfaceColours(),
        .app_id = ZOOM_APP_ID });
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
