// SPDX-License-Identifier: MIT
#include "platform/x11/x11_platform.h"

#include "platform/x11/x11_display.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

    // Xlib's handlers are plain functions: they reach the program through this.
    std::function<void(std::string_view)> g_report_fault;

    void ReportFault(std::string_view line)
    {
        if (g_report_fault)
            g_report_fault(line);
    }

    // The display the handlers serve: one a process.
    X11Display* g_display = nullptr;

    int ReportProtocolError(::Display* connection, XErrorEvent* error)
    {
        // A window of ours that another client destroyed fails every request
        // still on its way; the event that says so follows.
        bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
        if (gone && g_display && g_display->Owns(error->resourceid))
            return 0;
        char text[256] {};
        XGetErrorText(connection, error->error_code, text, sizeof text);
        char line[512];
        std::snprintf(line, sizeof line, "X error: %s (request %d.%d, resource 0x%lx)", text,
            error->request_code, error->minor_code, error->resourceid);
        ReportFault(line);
        return 0;
    }

    int ReportLostConnection(::Display*)
    {
        // Xlib gives up a connection it could not find the memory for (a reply, a buffer) as it
        // does one the server closed; the failed allocation leaves its ENOMEM behind.
        ReportFault(errno == ENOMEM ? "Out of memory" : "lost the connection to the X server");
        // Xlib's state is unusable now; exit() would run destructors into it.
        _exit(1);
    }

    const char* VisualClassName(int visual_class)
    {
        switch (visual_class) {
        case StaticGray:
            return "StaticGray";
        case GrayScale:
            return "GrayScale";
        case StaticColor:
            return "StaticColor";
        case PseudoColor:
            return "PseudoColor";
        case TrueColor:
            return "TrueColor";
        case DirectColor:
            return "DirectColor";
        default:
            return "unknown";
        }
    }

    // A server answers its connection's set-up at once; one that takes the connection and
    // never answers would hold the start for good.
    constexpr auto k_answer_deadline = std::chrono::seconds(5);

    // What the connecting thread hands back.
    struct Connecting {
        std::promise<::Display*> connected;
    };

    void* Connect(void* argument)
    {
        std::unique_ptr<Connecting> connecting(static_cast<Connecting*>(argument));
        connecting->connected.set_value(XOpenDisplay(nullptr));
        return nullptr;
    }

    // The connection to $DISPLAY, null when it fails; nothing when the server has not answered
    // by the deadline. XOpenDisplay has no deadline of its own, so it runs on a thread of its
    // own, left waiting when the server does not answer: the program ends then. The thread's
    // stack is small, since the library keeps a finished thread's stack for the next one: a
    // default stack would stay as 8 MB less for a program under a memory limit.
    std::optional<::Display*> ConnectWithDeadline()
    {
        constexpr size_t k_stack_size = 256 * 1024;
        auto connecting = std::make_unique<Connecting>();
        std::future<::Display*> connection = connecting->connected.get_future();
        pthread_attr_t attributes;
        pthread_t thread;
        bool started = false;
        if (pthread_attr_init(&attributes) == 0) {
            started = pthread_attr_setstacksize(&attributes, k_stack_size) == 0
                && pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0
                && pthread_create(&thread, &attributes, Connect, connecting.get()) == 0;
            pthread_attr_destroy(&attributes);
        }
        // No thread to be had: the connection is waited for here.
        if (!started)
            return XOpenDisplay(nullptr);
        // The thread owns it now.
        static_cast<void>(connecting.release());
        if (connection.wait_for(k_answer_deadline) != std::future_status::ready)
            return std::nullopt;
        return connection.get();
    }

    // Why the screen's default visual cannot be drawn on, or nothing when it can.
    std::optional<std::string> Unsupported(::Display* connection)
    {
        int screen = DefaultScreen(connection);
        Visual* visual = DefaultVisual(connection, screen);
        int depth = DefaultDepth(connection, screen);
        int bits = X11Display::BitsPerPixel(connection, depth);
        bool known_class = visual->c_class >= StaticGray && visual->c_class <= DirectColor;
        if (known_class && (bits == 1 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
            return std::nullopt;
        return std::string("the X server's default visual (") + VisualClassName(visual->c_class) + ", depth "
            + std::to_string(depth) + ", " + std::to_string(bits) + " bits a pixel) cannot be drawn on";
    }

}

OpenedDisplay OpenX11Display(const ProgramIdentity& program)
{
    // Installed first: a server lost while the connection is being set up gets the same one line.
    g_report_fault = program.report_fault;
    XSetErrorHandler(ReportProtocolError);
    XSetIOErrorHandler(ReportLostConnection);
    std::optional<::Display*> connected = ConnectWithDeadline();
    const char* name = std::getenv("DISPLAY");
    std::string quoted = std::string("\"") + (name ? name : "") + "\"";
    if (!connected)
        return { nullptr, "the X display " + quoted + " does not answer" };
    ::Display* connection = *connected;
    if (!connection)
        return { nullptr, "cannot open the X display " + quoted };
    if (std::optional<std::string> why = Unsupported(connection)) {
        XCloseDisplay(connection);
        return { nullptr, *why };
    }
    auto display = std::make_unique<X11Display>(connection, program.class_name, program.interface_colours);
    g_display = display.get();
    display->ReportFault = program.report_fault;
    display->OnClose = [] { g_display = nullptr; };
    return { std::move(display), {} };
}
}
