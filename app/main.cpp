#include "app/program.h"
#include "platform/backend.h"
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/text.h"
#include "ui/Unit1.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string ExecutablePath(const char* fallback)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string(fallback);
}

}

int main(int, char** argv)
{
    // The font configuration loads while the display connection opens and the form is read.
    StartTextSetUp();
    std::unique_ptr<platform::Display> display = platform::OpenX11Display();
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "zoom: cannot open the X display \"%s\"\n", name ? name : "");
        return 1;
    }
    try {
        TApplication application(std::move(display), ExecutablePath(argv[0]));
        return RunProgram(application, [](TApplication& app) { app.CreateForm(Form1); });
    } catch (const Exception& error) {
        // Only a damaged executable fails before there is an application to report it.
        std::fprintf(stderr, "zoom: %s\n", error.Message().c_str());
        return 1;
    }
}
