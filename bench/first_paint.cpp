// first_paint PROGRAM [ARGS...]
//
// Starts the program on the X server named by $DISPLAY (which should have no
// other windows) and measures, from the fork, when its first top-level window
// maps and when that window first shows the picture: a pixel of the deep blue
// at the bottom of the picture's gradient. The window's pixels are polled with
// XGetImage, the same method for every program, so each figure is late by at
// most one poll (a few milliseconds). Once the picture is there the program
// idles for half a second; its resident memory is read then, and its peak from
// the kernel when it is killed. Prints: mapped_ms first_paint_ms idle_rss_kib peak_rss_kib

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

Window MappedTopLevel(Display* display)
{
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && attributes.width > 50)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool ShowsThePicture(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    XImage* image = XGetImage(
        display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool found = false;
    for (int y = 0; y < image->height && !found; y += 2) {
        for (int x = 0; x < image->width && !found; x += 2) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            found = b > 180 && r < 60 && g < 30;
        }
    }
    XDestroyImage(image);
    return found;
}

long ResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_paint PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_paint: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Clock::time_point start = Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ) != 0) {
        std::fprintf(stderr, "first_paint: cannot start %s\n", argv[1]);
        return 2;
    }
    Window window = 0;
    double mapped = -1, painted = -1;
    Clock::time_point deadline = start + std::chrono::seconds(10);
    while (Clock::now() < deadline && painted < 0) {
        if (!window && (window = MappedTopLevel(display)))
            mapped = Milliseconds(Clock::now() - start);
        if (window && ShowsThePicture(display, window))
            painted = Milliseconds(Clock::now() - start);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long idle = ResidentKib(pid);
    kill(pid, SIGKILL);
    int status;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    XCloseDisplay(display);
    if (painted < 0) {
        std::fprintf(stderr, "first_paint: %s never showed the picture\n", argv[1]);
        return 1;
    }
    std::printf("%.1f %.1f %ld %ld\n", mapped, painted, idle, usage.ru_maxrss);
    return 0;
}
