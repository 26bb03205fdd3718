// SPDX-License-Identifier: MIT
// step_on_server WIDTH HEIGHT DPI STEPS PROGRAM [ARGS...]
//
// The slider step as a user feels it: on the X server named by $DISPLAY (no window manager,
// no other clients), starts the program with Xft.dpi set to DPI, sizes its window to
// WIDTH x HEIGHT, takes the slider to its end (End), and then presses Left and Right in turn,
// STEPS times, through XTest. Each step is timed from the key's request to the moment the
// server has drawn all the program put for it: a present ends with a round trip
// (GetInputFocus, what XSync sends) once its puts are sent, and the RECORD extension reports
// that request to us when the server takes it up, by when every put before it from the
// same client is drawn. The Damage extension tells which pixels were drawn: a step counts
// only once some were, and their number is printed. One event delivery late, as first_paint.
// With the same program, bench/copy_and_put is the client that only copies and puts its
// whole frame on each key, timed the same way.
// Prints: median_ms first_quartile_ms third_quartile_ms pixels_put memcpy_of_the_frame_ms

#include "bench/x11_clock.h"
#include <X11/Xatom.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using bench::Clock;
using bench::Milliseconds;

struct Watch {
    Display* display { nullptr }; // events: the map, damage
    Display* record { nullptr }; // the RECORD extension's data
    int damage_event { 0 };
    Window window { None };
    long drawn_pixels { 0 };
    long round_trips { 0 }; // GetInputFocus requests the program sent
    Clock::time_point last_round_trip;
};

void OnRecorded(XPointer closure, XRecordInterceptData* data)
{
    auto* watch = reinterpret_cast<Watch*>(closure);
    if (data->category == XRecordFromClient) {
        ++watch->round_trips;
        watch->last_round_trip = Clock::now();
    }
    XRecordFreeData(data);
}

void TakeEvents(Watch& watch)
{
    while (XPending(watch.display)) {
        XEvent event;
        XNextEvent(watch.display, &event);
        if (event.type == MapNotify && watch.window == None) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(watch.display, event.xmap.window, &attributes) && attributes.width > 50)
                watch.window = event.xmap.window;
        } else if (event.type == watch.damage_event + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            watch.drawn_pixels += long(damage.area.width) * damage.area.height;
        }
    }
}

// Reads both connections until `done` holds; false after ten seconds.
bool WaitFor(Watch& watch, const std::function<bool()>& done)
{
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        pollfd connections[] = { { ConnectionNumber(watch.display), POLLIN, 0 },
            { ConnectionNumber(watch.record), POLLIN, 0 } };
        if (!XPending(watch.display))
            poll(connections, 2, 100);
        XRecordProcessReplies(watch.record);
        TakeEvents(watch);
    }
    return true;
}

// Until the program has been quiet for `quiet`: only where nothing is timed.
void Settle(Watch& watch, std::chrono::milliseconds quiet)
{
    for (;;) {
        long round_trips = watch.round_trips, pixels = watch.drawn_pixels;
        Clock::time_point quiet_until = Clock::now() + quiet;
        WaitFor(watch, [&] { return Clock::now() > quiet_until; });
        if (round_trips == watch.round_trips && pixels == watch.drawn_pixels)
            return;
    }
}

void Tap(Display* display, KeySym key)
{
    KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

double MemcpyOfTheFrame(int width, int height)
{
    std::vector<uint32_t> from(size_t(width) * size_t(height), 0x123456), to(from.size());
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        Clock::time_point start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size() * 4);
        times.push_back(Milliseconds(Clock::now() - start));
        from[size_t(i)] = to[size_t(i) + 1];
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int Fail(const char* message)
{
    std::fprintf(stderr, "step_on_server: %s\n", message);
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: step_on_server WIDTH HEIGHT DPI STEPS PROGRAM [ARGS...]\n");
        return 2;
    }
    int width = std::atoi(argv[1]), height = std::atoi(argv[2]), dpi = std::atoi(argv[3]);
    int steps = std::atoi(argv[4]);
    if (width <= 0 || height <= 0 || dpi <= 0 || steps <= 0) {
        std::fprintf(stderr, "usage: step_on_server WIDTH HEIGHT DPI STEPS PROGRAM [ARGS...]\n");
        return 2;
    }
    Watch watch;
    watch.display = XOpenDisplay(nullptr);
    Display* control = XOpenDisplay(nullptr);
    watch.record = XOpenDisplay(nullptr);
    if (!watch.display || !control || !watch.record)
        return Fail("no X display");
    XSetErrorHandler(bench::IgnoreErrors);
    int event_base = 0, error_base = 0, major = 0, minor = 0, damage_error = 0;
    if (!XTestQueryExtension(watch.display, &event_base, &error_base, &major, &minor)
        || !XDamageQueryExtension(watch.display, &watch.damage_event, &damage_error)
        || !XRecordQueryVersion(control, &major, &minor))
        return Fail("the X server lacks XTest, Damage or RECORD");
    Window root = DefaultRootWindow(watch.display);
    std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(watch.display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    XSelectInput(watch.display, root, SubstructureNotifyMask);
    Damage damage = XDamageCreate(watch.display, root, XDamageReportRawRectangles);
    XSync(watch.display, False);

    // The round trips of clients that connect from now on: the program's.
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = X_GetInputFocus;
    range->core_requests.last = X_GetInputFocus;
    XRecordClientSpec clients = XRecordFutureClients;
    XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XSync(control, False);
    if (!context
        || !XRecordEnableContextAsync(watch.record, context, OnRecorded, reinterpret_cast<XPointer>(&watch)))
        return Fail("cannot record the program's requests");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[5], &actions, nullptr, argv + 5, environ) != 0)
        return Fail("cannot start the program");
    auto end = [&](int code) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return code;
    };
    if (!WaitFor(watch, [&] { return watch.window != None; }))
        return end(Fail("the program mapped no window"));
    XMoveResizeWindow(watch.display, watch.window, 0, 0, unsigned(width), unsigned(height));
    XSetInputFocus(watch.display, watch.window, RevertToParent, CurrentTime);
    XSync(watch.display, False);
    Settle(watch, std::chrono::seconds(1));
    Tap(watch.display, XK_End);
    Settle(watch, std::chrono::seconds(1));

    std::vector<double> times;
    std::vector<long> pixels;
    long late_round_trips = 0, late_pixels = 0;
    for (int step = 0; step < steps; ++step) {
        long round_trips = watch.round_trips;
        watch.drawn_pixels = 0;
        Clock::time_point start = Clock::now();
        Tap(watch.display, step % 2 == 0 ? XK_Left : XK_Right);
        // The first round trip after some drawing: by then the server has drawn all put before it.
        bool drawn = WaitFor(watch, [&] {
            if (watch.round_trips == round_trips)
                return false;
            XSync(watch.display, False);
            TakeEvents(watch);
            round_trips = watch.round_trips;
            return watch.drawn_pixels > 0;
        });
        if (!drawn)
            return end(Fail("a step drew nothing"));
        times.push_back(Milliseconds(watch.last_round_trip - start));
        // Anything the step still sends is not the next step's.
        long timed_round_trips = watch.round_trips, timed_pixels = watch.drawn_pixels;
        Settle(watch, std::chrono::milliseconds(20));
        late_round_trips += watch.round_trips - timed_round_trips;
        late_pixels += watch.drawn_pixels - timed_pixels;
        pixels.push_back(watch.drawn_pixels);
    }
    XDamageDestroy(watch.display, damage);
    XRecordDisableContext(control, context);
    XRecordFreeContext(control, context);
    XFree(range);
    end(0);
    // A step that drew more after the round trip it was timed by is timed short: said, not hidden.
    if (late_round_trips > 0 || late_pixels > 0)
        std::fprintf(stderr,
            "step_on_server: %ld round trips and %ld pixels drawn came after the timed ones\n",
            late_round_trips, late_pixels);
    std::sort(times.begin(), times.end());
    std::sort(pixels.begin(), pixels.end());
    auto at = [&](double part) { return times[size_t(part * double(times.size() - 1) + 0.5)]; };
    std::printf("%.3f %.3f %.3f %ld %.3f\n", at(0.5), at(0.25), at(0.75), pixels[pixels.size() / 2],
        MemcpyOfTheFrame(width, height));
    // The connections close with the process: the recording one would wait for the end of a
    // context it is still reading.
    return 0;
}
