// SPDX-License-Identifier: MIT
// first_paint PROGRAM [ARGS...]
//
// Starts the program on the X server named by $DISPLAY (which should have no
// other windows, no window manager and no compositor) and measures, from the
// fork, when its first top-level window maps and when the screen first shows
// the picture: a pixel of the deep blue at the bottom of the picture's
// gradient. Nothing is polled: the map is an event on the root window, and the
// X Damage extension reports when something was drawn; then the bounding box
// of all drawn since the last look is read with one XGetImage. That read is
// all the measuring asks of the server, the same for every program. Each
// figure is late by one event delivery and, for the picture, one round trip
// (a fraction of a millisecond); the time of a drawing is taken before its
// pixels are read. Once the picture is there the program idles for half a
// second; its resident memory is read then, and its peak from the kernel when
// it is killed.
// Prints: mapped_ms first_paint_ms idle_rss_kib peak_rss_kib

#include "bench/x11_clock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using bench::Clock;
using bench::Milliseconds;

bool ShowsThePicture(Display* display, const XRectangle& area)
{
    if (area.width == 0 || area.height == 0)
        return false;
    XImage* image = XGetImage(
        display, DefaultRootWindow(display), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool found = false;
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < image->height && !found; ++y) {
        const auto* row
            = reinterpret_cast<const uint32_t*>(image->data + ptrdiff_t(y) * image->bytes_per_line);
        for (int x = 0; x < image->width && !found; ++x) {
            unsigned long p = direct ? row[x] : XGetPixel(image, x, y);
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
    XSetErrorHandler(bench::IgnoreErrors);
    int damage_event = 0, damage_error = 0, fixes_event = 0, fixes_error = 0, major = 5, minor = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)
        || !XFixesQueryExtension(display, &fixes_event, &fixes_error)
        || !XFixesQueryVersion(display, &major, &minor)) {
        std::fprintf(stderr, "first_paint: the X server has no Damage or XFixes extension\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
    XserverRegion drawn = XFixesCreateRegion(display, nullptr, 0);
    // A new damage object holds the whole screen at once: not the program's drawing.
    XDamageSubtract(display, damage, None, None);
    XSync(display, True);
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
    double mapped = -1, painted = -1;
    Clock::time_point deadline = start + std::chrono::seconds(10);
    while (painted < 0 && Clock::now() < deadline) {
        if (!XPending(display)) {
            pollfd connection { ConnectionNumber(display), POLLIN, 0 };
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && mapped < 0) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width > 50)
                mapped = Milliseconds(Clock::now() - start);
        } else if (event.type == damage_event + XDamageNotify) {
            // Takes all drawn so far; the next drawing reports again.
            XDamageSubtract(display, damage, None, drawn);
            XRectangle bounds {};
            int count = 0;
            if (XRectangle* parts = XFixesFetchRegionAndBounds(display, drawn, &count, &bounds))
                XFree(parts);
            // By the reply the server has drawn all it was asked before: reading back
            // what it drew and looking through it takes longer the larger the window,
            // so the time is taken here.
            Clock::time_point drawn_by = Clock::now();
            if (ShowsThePicture(display, bounds))
                painted = Milliseconds(drawn_by - start);
        }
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
