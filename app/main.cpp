// SPDX-License-Identifier: MIT
#include "app/executable_path.h"
#include "app/program.h"
#include "platform/native/native_display.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string ExecutablePath(const char* started_as)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return ExecutablePathFrom(std::string_view(path, size_t(std::max<ssize_t>(length, 0))), started_as);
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

// Wayland compositors find the window's icon by the desktop entry the app id names.
platform::OpenedDisplay OpenDesktopDisplay(const platform::ProgramIdentity& program)
{
    platform::ProgramIdentity identity = program;
    identity.app_id = ZOOM_APP_ID;
    return platform::OpenNativeDisplay(identity);
}

}

int main(int, char** argv)
{
    KeepStandardDescriptorsOpen();
    // A write to a server that has gone fails into the lost-connection report instead of killing us silently.
    std::signal(SIGPIPE, SIG_IGN);
    return Main(ExecutablePath(argv[0]), OpenDesktopDisplay);
}
