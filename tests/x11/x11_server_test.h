// SPDX-License-Identifier: MIT
#pragma once

// What the X11 backend's tests share: a private server for each test suite (with or
// without a window manager, with XInput or core pointer events), a second client that
// inspects what the backend left on it, and the pumps that wait for the backend.

// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/monitor_area.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_surface.h"
#include "platform/x11/x11_window.h"
#include "tests/support/xvfb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace platform {

inline void PrintTo(const Point& p, std::ostream* os)
{
    *os << "(" << p.x << "," << p.y << ")";
}
inline void PrintTo(const Size& s, std::ostream* os)
{
    *os << s.width << "x" << s.height;
}
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
}
inline void PrintTo(const Event& e, std::ostream* os)
{
    *os << "Event{kind " << int(e.kind) << ", key 0x" << std::hex << e.key << std::dec << ", button "
        << e.button << ", modifiers 0x" << std::hex << e.modifiers << std::dec << ", position ("
        << e.position.x << "," << e.position.y << ")}";
}

}

namespace x11_test {

// The backend as the program opens it: its window class, and its faults printed as the program prints them.
inline platform::OpenedDisplay OpenAsProgram()
{
    auto print
        = [](std::string_view line) { std::fprintf(stderr, "zoom: %.*s\n", int(line.size()), line.data()); };
    return platform::OpenX11Display({ .class_name = "zoom", .report_fault = print, .interface_colours = {} });
}

}

namespace x11_test {

using namespace std::chrono_literals;
using platform::Event;
using platform::EventKind;
using platform::Point;
using platform::Rect;
using platform::ShowState;
using platform::Size;
using platform::WindowKind;

constexpr auto k_patience = 5s;
constexpr Rect k_requested { 547, 132, 496, 486 };

// A second client that inspects what the backend left on the server and
// plays the other programs on the desktop.
class Probe {
public:
    Probe()
        : m_connection(XOpenDisplay(nullptr))
    {
        if (!m_connection)
            throw std::runtime_error("the probe cannot connect");
    }
    ~Probe()
    {
        for (Atom property : m_root_properties)
            XDeleteProperty(m_connection, Root(), property);
        XCloseDisplay(m_connection);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    ::Display* Connection() const { return m_connection; }
    ::Window Root() const { return DefaultRootWindow(m_connection); }
    Atom Intern(const char* name) const { return XInternAtom(m_connection, name, False); }

    std::vector<unsigned long> Longs(::Window window, const char* property) const
    {
        std::vector<unsigned long> values;
        Read(window, property, 32, [&](unsigned char* data, unsigned long count) {
            auto* longs = reinterpret_cast<long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(static_cast<unsigned long>(longs[i]) & 0xffffffffUL);
        });
        return values;
    }

    std::string Bytes(::Window window, const char* property) const
    {
        std::string bytes;
        Read(window, property, 8, [&](unsigned char* data, unsigned long count) {
            bytes.assign(reinterpret_cast<char*>(data), count);
        });
        return bytes;
    }

    /// -1 while the window has no WM_STATE.
    long WmState(::Window window) const
    {
        auto state = Longs(window, "WM_STATE");
        return state.empty() ? -1 : long(state[0]);
    }

    ::Window Parent(::Window window) const
    {
        ::Window root, parent = 0, *children = nullptr;
        unsigned int count;
        if (XQueryTree(m_connection, window, &root, &parent, &children, &count) && children)
            XFree(children);
        return parent;
    }

    Rect Geometry(::Window window) const
    {
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(m_connection, window, Root(), 0, 0, &x, &y, &child);
        ::Window root;
        int local_x, local_y;
        unsigned int width = 0, height = 0, border, depth;
        XGetGeometry(m_connection, window, &root, &local_x, &local_y, &width, &height, &border, &depth);
        return { x, y, int(width), int(height) };
    }

    std::vector<uint32_t> Pixels(Drawable drawable, const Rect& area) const
    {
        XImage* image = XGetImage(m_connection, drawable, area.x, area.y, unsigned(area.width),
            unsigned(area.height), AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xffffff);
        XDestroyImage(image);
        return pixels;
    }

    void SetRootProperty(const char* name, Atom type, const std::vector<long>& values)
    {
        Atom property = Intern(name);
        XChangeProperty(m_connection, Root(), property, type, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
        m_root_properties.push_back(property);
        XSync(m_connection, False);
    }

    void SetRootProperty(const char* name, const std::string& text)
    {
        Atom property = Intern(name);
        XChangeProperty(m_connection, Root(), property, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        m_root_properties.push_back(property);
        XSync(m_connection, False);
    }

    void Send(::Window target, long mask, XEvent event)
    {
        XSendEvent(m_connection, target, False, mask, &event);
        XSync(m_connection, False);
    }

    /// What a window manager sends when the user closes a window.
    void SendDeleteWindow(::Window target)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = Intern("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(Intern("WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        Send(target, NoEventMask, event);
    }

private:
    template<class Take> void Read(::Window window, const char* property, int format, Take take) const
    {
        Atom type;
        int actual_format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_connection, window, Intern(property), 0, 1 << 16, False, AnyPropertyType,
                &type, &actual_format, &count, &remaining, &data)
                == Success
            && data) {
            if (actual_format == format)
                take(data, count);
            XFree(data);
        }
    }

    ::Display* m_connection;
    std::vector<Atom> m_root_properties;
};

inline ::Window HandleOf(platform::Window& window)
{
    return static_cast<platform::X11Window&>(window).Handle();
}

inline std::unique_ptr<platform::Window> CreateWindow(platform::Display& display, const Rect& outer,
    WindowKind kind = WindowKind::Main, platform::Window* owner = nullptr)
{
    return display.CreateWindow({ kind, owner, outer });
}

// Pumps until an event matches; every event taken is added to *seen.
inline std::optional<Event> PumpUntil(platform::Display& display,
    const std::function<bool(const Event&)>& match, std::vector<Event>* seen = nullptr)
{
    auto deadline = display.Now() + k_patience;
    while (std::optional<Event> event = display.NextEvent(deadline)) {
        if (seen)
            seen->push_back(*event);
        if (match(*event))
            return event;
    }
    return std::nullopt;
}

inline std::optional<Event> PumpUntilKind(
    platform::Display& display, EventKind kind, platform::Window* window, std::vector<Event>* seen = nullptr)
{
    return PumpUntil(
        display, [&](const Event& e) { return e.kind == kind && e.window == window; }, seen);
}

// Keeps the display's events flowing while waiting for something another
// client observes.
inline bool PumpUntilTrue(platform::Display& display, const std::function<bool()>& condition,
    std::chrono::milliseconds patience = k_patience)
{
    auto deadline = display.Now() + patience;
    while (!condition()) {
        if (display.Now() >= deadline)
            return false;
        display.NextEvent(display.Now() + 20ms);
    }
    return true;
}

inline bool Viewable(::Display* connection, ::Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable;
}

// Shows the window and waits until the server shows it and the backend has taken in
// everything the map brought.
inline bool ShowAndSettle(
    platform::Display& display, platform::Window& window, Probe& probe, ShowState state = ShowState::Normal)
{
    window.Show(state);
    // The window must exist on the server before another client asks about it: requests of two
    // connections are taken in no set order, and a window id the server has not seen yet is an
    // X error that ends the test.
    XSync(static_cast<platform::X11Display&>(display).Connection(), False);
    if (!PumpUntilTrue(display, [&] { return Viewable(probe.Connection(), HandleOf(window)); }))
        return false;
    XSync(static_cast<platform::X11Display&>(display).Connection(), False);
    while (display.Pending())
        display.NextEvent(display.Now());
    return true;
}

// Another client's window over part of the screen, there and gone again: what it covered
// of the windows below is lost.
inline void CoverAndUncover(Probe& probe, const Rect& area)
{
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(probe.Connection(), DefaultScreen(probe.Connection()));
    ::Window cover = XCreateWindow(probe.Connection(), probe.Root(), area.x, area.y, unsigned(area.width),
        unsigned(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(probe.Connection(), cover);
    XSync(probe.Connection(), False);
    XDestroyWindow(probe.Connection(), cover);
    XSync(probe.Connection(), False);
}

/// Runs `body` in a forked child, on a display opened there as the program opens it (the child
/// ends with 2 where it cannot be), and expects the child to end with `code` and `line` on
/// standard error.
inline void ExpectExitOnADisplayOfItsOwn(
    const std::function<void(platform::Display&)>& body, int code, const char* line)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto display = OpenAsProgram().display;
            if (!display)
                std::_Exit(2);
            body(*display);
        },
        testing::ExitedWithCode(code), line);
}

/// Lets the process have only `more` bytes of private memory beyond what it holds now (for a
/// forked death test); false when what it holds cannot be read.
inline bool LimitPrivateMemoryToWhatIsHeldAnd(size_t more)
{
    unsigned long fields[6] {};
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return false;
    bool read = std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &fields[0], &fields[1], &fields[2], &fields[3],
                    &fields[4], &fields[5])
        == 6;
    std::fclose(statm);
    if (!read)
        return false;
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(fields[5]) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(more);
    return setrlimit(RLIMIT_DATA, &limit) == 0;
}

inline void RunCommand(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline int CountLines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

inline bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

inline bool IsInput(const Event& event)
{
    switch (event.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp:
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
    case EventKind::Motion:
    case EventKind::Scroll:
        return true;
    default:
        return false;
    }
}

inline void Paint(const platform::PixelBuffer& buffer, const std::function<uint32_t(int, int)>& colour)
{
    for (int y = 0; y < buffer.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * size_t(buffer.stride));
        for (int x = 0; x < buffer.width; ++x)
            row[x] = colour(x, y);
    }
}

inline uint32_t Pattern(int x, int y)
{
    return uint32_t((x * 0x0301) ^ (y * 0x010700)) & 0xffffff;
}

using platform::X11PointerEvents;

template<bool k_with_manager, X11PointerEvents k_pointer = X11PointerEvents::XInputWhereOffered>
class ServerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            s_server = std::make_unique<test_support::Xvfb>(
                test_support::Xvfb::Options { .window_manager = k_with_manager });
        } catch (const std::exception& error) {
            s_error = error.what();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_server) << s_error;
        m_probe = std::make_unique<Probe>();
        if (k_pointer == X11PointerEvents::Core) {
            ::Display* connection = XOpenDisplay(nullptr);
            ASSERT_TRUE(connection);
            m_display = std::make_unique<platform::X11Display>(
                connection, "zoom", std::span<const uint32_t> {}, X11PointerEvents::Core);
        } else {
            m_display = OpenAsProgram().display;
        }
        ASSERT_TRUE(m_display);
    }

    void TearDown() override
    {
        m_display.reset();
        m_probe.reset();
    }

    Probe& probe() { return *m_probe; }
    /// Waits until the server has handled what the backend sent.
    void SyncBackend() { XSync(static_cast<platform::X11Display&>(*m_display).Connection(), False); }
    platform::Display& display() { return *m_display; }

    void ShowAndWaitUntilMapped(platform::Window& window)
    {
        ASSERT_TRUE(ShowAndSettle(display(), window, probe()));
    }

    /// Activates the window and waits until it has the keyboard focus.
    void Focus(platform::Window& window)
    {
        window.Activate();
        ASSERT_TRUE(PumpUntilTrue(display(), [&] {
            ::Window focus = None;
            int revert = 0;
            XGetInputFocus(probe().Connection(), &focus, &revert);
            return focus == HandleOf(window);
        }));
    }

    inline static std::unique_ptr<test_support::Xvfb> s_server;
    inline static std::string s_error;
    std::unique_ptr<Probe> m_probe;
    std::unique_ptr<platform::Display> m_display;
};

using X11WithoutManager = ServerTest<false>;
using X11WithManager = ServerTest<true>;
using X11CorePointer = ServerTest<false, X11PointerEvents::Core>;

}
