// SPDX-License-Identifier: MIT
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

// Googletest finds these overloads by argument-dependent lookup in namespace platform, so a failed
// comparison prints coordinates instead of raw bytes.
void PrintTo(const Point& p, std::ostream* os)
{
    *os << "(" << p.x << "," << p.y << ")";
}
void PrintTo(const Size& s, std::ostream* os)
{
    *os << s.width << "x" << s.height;
}
void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
}
void PrintTo(const Event& e, std::ostream* os)
{
    *os << "Event{kind " << int(e.kind) << ", key 0x" << std::hex << e.key << std::dec << ", button "
        << e.button << ", modifiers 0x" << std::hex << e.modifiers << std::dec << ", position ("
        << e.position.x << "," << e.position.y << ")}";
}

}

namespace {

// The backend as the program opens it: its window class, and its faults printed as the program prints them.
platform::OpenedDisplay OpenAsProgram()
{
    // `%.*s` is needed because a string_view need not end in a NUL. The "zoom: " prefix and the
    // newline are what the stderr checks below match exactly.
    auto print
        = [](std::string_view line) { std::fprintf(stderr, "zoom: %.*s\n", int(line.size()), line.data()); };
    return platform::OpenX11Display({ .class_name = "zoom", .report_fault = print, .interface_colours = {} });
}

}

namespace {

using namespace std::chrono_literals;
using platform::Event;
using platform::EventKind;
using platform::Point;
using platform::Rect;
using platform::ShowState;
using platform::Size;
using platform::WindowKind;

// Every pump in these tests gives up after this long, so a condition that never comes true fails
// the test instead of hanging it.
constexpr auto k_patience = 5s;
// Outer bounds in root coordinates. With no manager to add a frame, the client area is expected to
// match them exactly, so the pointer tests below subtract this corner.
constexpr Rect k_requested { 547, 132, 496, 486 };

// A second client that inspects what the backend left on the server and
// plays the other programs on the desktop.
class Probe {
public:
    // The probe uses its own connection, not the backend's, so what it reads is what the server
    // holds rather than anything the backend keeps locally.
    Probe()
        : m_connection(XOpenDisplay(nullptr))
    {
        if (!m_connection)
            throw std::runtime_error("the probe cannot connect");
    }
    // The server lives for a whole suite, so every root property the probe set is deleted here to
    // keep it from reaching the next test.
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
    // With only_if_exists False the atom is created when it is missing, so comparisons against it
    // never meet None.
    Atom Intern(const char* name) const { return XInternAtom(m_connection, name, False); }

    // Xlib hands back 32-bit property items as C longs. The mask keeps the 32 bits the server
    // sent, so an item of 0xFFFFFFFF compares as 4294967295 wherever long is 64 bits wide.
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

    // Assigning `count` bytes keeps embedded NULs, such as those between the two parts of
    // WM_CLASS.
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
        // Parent stays 0 when XQueryTree fails. The children list is only freed, because callers
        // need the parent alone.
        unsigned int count;
        if (XQueryTree(m_connection, window, &root, &parent, &children, &count) && children)
            XFree(children);
        return parent;
    }

    // The position comes from translating the window's origin to the root, so it is absolute even
    // inside a manager's frame. The size comes from XGetGeometry, and the border width is left
    // out.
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

    // Pixels come back row by row, masked to 24 bits. When XGetImage fails the vector is empty, so
    // a comparison with an expected picture fails instead of reading a null image.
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

    // XSync makes the property present on the server before the test pumps the backend, so the
    // backend's next look already sees it.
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

    // Propagate is False, so only clients selecting `mask` on the target get the event;
    // NoEventMask sends it to the target's creator. XSync returns once the server has queued it.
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
        // Index 0 names the protocol, and index 1 carries the timestamp, here CurrentTime.
        event.xclient.data.l[1] = CurrentTime;
        Send(target, NoEventMask, event);
    }

private:
    // The length of 1 << 16 counts 4-byte units, so up to 256 KiB is read. A property stored in
    // any other format is handed over as nothing, so it reads as empty.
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

::Window HandleOf(platform::Window& window)
{
    // The cast holds only for windows made by an X11Display, which every window in these tests is.
    return static_cast<platform::X11Window&>(window).Handle();
}

std::unique_ptr<platform::Window> CreateWindow(platform::Display& display, const Rect& outer,
    WindowKind kind = WindowKind::Main, platform::Window* owner = nullptr)
{
    return display.CreateWindow({ kind, owner, outer });
}

// Pumps until an event matches; every event taken is added to *seen.
std::optional<Event> PumpUntil(platform::Display& display, const std::function<bool(const Event&)>& match,
    std::vector<Event>* seen = nullptr)
{
    // The deadline is fixed once, so a stream of events that never match still ends after
    // k_patience. The matching event is also added to *seen.
    auto deadline = display.Now() + k_patience;
    while (std::optional<Event> event = display.NextEvent(deadline)) {
        if (seen)
            seen->push_back(*event);
        if (match(*event))
            return event;
    }
    return std::nullopt;
}

std::optional<Event> PumpUntilKind(
    platform::Display& display, EventKind kind, platform::Window* window, std::vector<Event>* seen = nullptr)
{
    return PumpUntil(
        display, [&](const Event& e) { return e.kind == kind && e.window == window; }, seen);
}

// Keeps the display's events flowing while waiting for something another
// client observes.
bool PumpUntilTrue(platform::Display& display, const std::function<bool()>& condition,
    std::chrono::milliseconds patience = k_patience)
{
    // The condition is checked before each wait, so one that is already true returns at once. Each
    // wait lasts at most 20 ms, so a change that only another client sees is noticed soon even
    // when no event comes.
    auto deadline = display.Now() + patience;
    while (!condition()) {
        if (display.Now() >= deadline)
            return false;
        display.NextEvent(display.Now() + 20ms);
    }
    return true;
}

bool Viewable(::Display* connection, ::Window window)
{
    XWindowAttributes attributes {};
    // IsViewable needs the window and each of its ancestors mapped, so this also waits for a
    // manager's frame to be mapped.
    return XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable;
}

// Shows the window and waits until the server shows it and the backend has taken in
// everything the map brought.
bool ShowAndSettle(
    platform::Display& display, platform::Window& window, Probe& probe, ShowState state = ShowState::Normal)
{
    window.Show(state);
    if (!PumpUntilTrue(display, [&] { return Viewable(probe.Connection(), HandleOf(window)); }))
        return false;
    // Syncing the backend's connection brings the map's replies and events into its queue. The
    // loop then drains them with a deadline of now, so it never blocks, and the events it reads
    // are dropped.
    XSync(static_cast<platform::X11Display&>(display).Connection(), False);
    while (display.Pending())
        display.NextEvent(display.Now());
    return true;
}

// Another client's window over part of the screen, there and gone again: what it covered
// of the windows below is lost.
void CoverAndUncover(Probe& probe, const Rect& area)
{
    // override_redirect keeps any window manager from framing or moving the cover. The white
    // background makes the covered part visibly different until it is put back.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(probe.Connection(), DefaultScreen(probe.Connection()));
    ::Window cover = XCreateWindow(probe.Connection(), probe.Root(), area.x, area.y, unsigned(area.width),
        unsigned(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(probe.Connection(), cover);
    // The first sync has the cover mapped and painted before it is destroyed. The second has it
    // gone, so the exposures of the windows below are already sent when this returns.
    XSync(probe.Connection(), False);
    XDestroyWindow(probe.Connection(), cover);
    XSync(probe.Connection(), False);
}

void RunCommand(const std::string& command)
{
    // A nonzero exit status fails with the command shown, so a missing or failing tool is named in
    // the output.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

int CountLines(const std::string& text)
{
    // Counts newline characters, so a last line without one is not counted.
    return int(std::count(text.begin(), text.end(), '\n'));
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // rfind from position 0 can only match at the start, so this never scans the rest of the text.
    return text.rfind(prefix, 0) == 0;
}

bool IsInput(const Event& event)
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

// Rows are `stride` bytes apart, which may exceed width * 4, so each row is addressed from the
// buffer's start and written as 4-byte pixels.
void Paint(const platform::PixelBuffer& buffer, const std::function<uint32_t(int, int)>& colour)
{
    for (int y = 0; y < buffer.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * size_t(buffer.stride));
        for (int x = 0; x < buffer.width; ++x)
            row[x] = colour(x, y);
    }
}

// Varies with both x and y, so a picture drawn shifted, transposed or from the wrong rows differs
// from the expected one.
uint32_t Pattern(int x, int y)
{
    return uint32_t((x * 0x0301) ^ (y * 0x010700)) & 0xffffff;
}

using platform::X11PointerEvents;

// k_with_manager decides whether the suite's Xvfb runs a window manager. k_pointer decides whether
// the display is built for core pointer events or opened the way the program opens it.
template<bool k_with_manager, X11PointerEvents k_pointer = X11PointerEvents::XInputWhereOffered>
class ServerTest : public testing::Test {
protected:
    // A server that fails to start leaves its message in s_error, so every test of the suite fails
    // in SetUp with that reason instead of the suite throwing.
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
        // The probe connects first. The Core branch builds the X11Display directly, passing
        // X11PointerEvents::Core; the other branch goes through OpenX11Display as the program
        // does.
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

    // The display is closed before the probe, so the backend's windows are gone before the probe
    // deletes its root properties.
    void TearDown() override
    {
        m_display.reset();
        m_probe.reset();
    }

    Probe& probe() { return *m_probe; }
    /// Waits until the server has handled what the backend sent.
    void SyncBackend() { XSync(static_cast<platform::X11Display&>(*m_display).Connection(), False); }
    platform::Display& display() { return *m_display; }

    // The ASSERT inside only ends this helper, so a test that needs the map has no later check of
    // its own for it.
    void ShowAndWaitUntilMapped(platform::Window& window)
    {
        ASSERT_TRUE(ShowAndSettle(display(), window, probe()));
    }

    /// Activates the window and waits until it has the keyboard focus.
    void Focus(platform::Window& window)
    {
        window.Activate();
        // The focus is read through the probe, the server's own answer, rather than from the
        // backend's focus events.
        ASSERT_TRUE(PumpUntilTrue(display(), [&] {
            ::Window focus = None;
            int revert = 0;
            XGetInputFocus(probe().Connection(), &focus, &revert);
            return focus == HandleOf(window);
        }));
    }

    // Being inline static members of a template, each instantiation has its own server and error
    // text. X11WithoutManager, X11WithManager and X11CorePointer each start one.
    inline static std::unique_ptr<test_support::Xvfb> s_server;
    inline static std::string s_error;
    std::unique_ptr<Probe> m_probe;
    std::unique_ptr<platform::Display> m_display;
};

using X11WithoutManager = ServerTest<false>;
using X11WithManager = ServerTest<true>;
using X11CorePointer = ServerTest<false, X11PointerEvents::Core>;

// The pointer comes through XInput where the server has it, else, or when asked, as core events.
template<class Server> class X11Input : public Server {
};
using InputServers = testing::Types<X11WithoutManager, X11CorePointer>;
// Each X11Input test runs twice: once with XInput where the server offers it, and once forced to
// core events.
TYPED_TEST_SUITE(X11Input, InputServers);

TEST_F(X11WithoutManager, ReportsTheScreen)
{
    EXPECT_EQ(static_cast<platform::X11Display&>(display()).Depth(), 24);
    EXPECT_EQ(display().Dpi(), 96);
    EXPECT_EQ(display().StartupShowState(), ShowState::Normal);
    // With no work-area property set, the monitor area is the whole screen of the suite's Xvfb.
    EXPECT_EQ(display().MonitorArea({ 100, 100 }), (Rect { 0, 0, 1920, 1200 }));
}

TEST_F(X11WithoutManager, DpiComesFromTheXftResource)
{
    struct Case {
        const char* resources;
        int dpi;
    };
    // Each case reopens the display, since the resource is read at open. "119.6" is expected to
    // round to 120, and a missing Xft.dpi gives 96.
    for (const Case& c : { Case { "Xft.dpi:\t144\n", 144 },
             Case { "Xft.antialias:\t1\nXft.dpi:\t119.6\n", 120 }, Case { "Xft.antialias:\t1\n", 96 } }) {
        SCOPED_TRACE(c.resources);
        probe().SetRootProperty("RESOURCE_MANAGER", c.resources);
        auto display = OpenAsProgram().display;
        ASSERT_TRUE(display);
        EXPECT_EQ(display->Dpi(), c.dpi);
    }
}

TEST_F(X11WithoutManager, MonitorAreaIsTheCurrentDesktopsWorkArea)
{
    // Four longs per desktop, so desktop 1 selects the second group, {10, 20, 1800, 1100}. A
    // desktop with no group of its own, such as 7, falls back to the first.
    probe().SetRootProperty("_NET_WORKAREA", XA_CARDINAL, { 0, 0, 1920, 1200, 10, 20, 1800, 1100 });
    struct Case {
        long desktop;
        Rect area;
    };
    // Desktop numbers another program wrote out of range (0xFFFFFFFF reads as -1) give the first desktop.
    for (const Case& c : { Case { 1, { 10, 20, 1800, 1100 } }, Case { 0, { 0, 0, 1920, 1200 } },
             Case { 7, { 0, 0, 1920, 1200 } }, Case { 0xFFFFFFFF, { 0, 0, 1920, 1200 } },
             Case { -2, { 0, 0, 1920, 1200 } } }) {
        SCOPED_TRACE(c.desktop);
        probe().SetRootProperty("_NET_CURRENT_DESKTOP", XA_CARDINAL, { c.desktop });
        EXPECT_EQ(display().MonitorArea({ 500, 500 }), c.area);
    }
    // A work area that leaves the screen is no work area.
    probe().SetRootProperty("_NET_WORKAREA", XA_CARDINAL, { 31888, -4912, 1800, 1100 });
    // The area starts at x = 31888, far beyond the 1920-wide screen, so the whole screen is
    // expected instead.
    probe().SetRootProperty("_NET_CURRENT_DESKTOP", XA_CARDINAL, { 0 });
    EXPECT_EQ(display().MonitorArea({ 500, 500 }), (Rect { 0, 0, 1920, 1200 }));
}

TEST(X11Monitors, TheWorkAreaOnTheMonitorThatHoldsThePoint)
{
    const Rect screen { 0, 0, 3840, 1200 };
    const std::vector<Rect> two = { { 0, 0, 1920, 1200 }, { 1920, 0, 1920, 1080 } };
    struct Case {
        const char* what;
        std::vector<Rect> monitors;
        std::optional<Rect> work_area;
        Point point;
        Rect area;
    };
    // The work-area case traces as follows: {0, 30, 3840, 1170} meets the second monitor {1920, 0,
    // 1920, 1080} in x 1920 to 3840 and y 30 to 1080, giving {1920, 30, 1920, 1050}. A work area
    // lying wholly on the first monitor gives the second monitor unchanged.
    const Case cases[] = {
        { "no monitors known", {}, std::nullopt, { 2000, 100 }, screen },
        { "the first monitor", two, std::nullopt, { 100, 100 }, two[0] },
        { "the second monitor", two, std::nullopt, { 2000, 100 }, two[1] },
        { "below the second's shorter bottom: the nearest", two, std::nullopt, { 2500, 1150 }, two[1] },
        { "off every monitor: the nearest", two, std::nullopt, { 5000, -50 }, two[1] },
        { "the work area's part on it", two, Rect { 0, 30, 3840, 1170 }, { 2000, 100 },
            { 1920, 30, 1920, 1050 } },
        { "a work area that misses it", two, Rect { 0, 0, 1920, 1200 }, { 2000, 100 }, two[1] },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::MonitorWorkArea(c.monitors, c.work_area, screen, c.point), c.area);
    }
}

// This test runs its own server with two Xinerama screens, independent of any suite server.
TEST(X11Monitors, XineramaHeadsAreReadWhereRandRKnowsFewer)
{
    std::unique_ptr<test_support::Xvfb> server;
    ASSERT_NO_THROW(
        server = std::make_unique<test_support::Xvfb>(test_support::Xvfb::Options {
            .screen = "1024x768x24", .extra_arguments = { "+xinerama", "-screen", "1", "1024x768x24" } }));
    ::Display* connection = XOpenDisplay(nullptr);
    ASSERT_NE(connection, nullptr);
    // Xvfb puts both heads at the origin; what matters is that both are read.
    std::vector<Rect> monitors = platform::ReadMonitors(connection, DefaultRootWindow(connection));
    EXPECT_EQ(monitors.size(), 2u);
    for (const Rect& monitor : monitors)
        EXPECT_EQ(monitor, (Rect { 0, 0, 1024, 768 }));
    // The connection is closed here; the server goes away when `server` leaves scope.
    XCloseDisplay(connection);
}

TEST_F(X11WithoutManager, WindowTakesTheRequestedPlaceAndNamesItsProgram)
{
    auto window = CreateWindow(display(), k_requested);
    EXPECT_EQ(window->ClientSize(), (Size { 496, 486 }));
    EXPECT_EQ(window->OuterBounds(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);
    EXPECT_EQ(probe().Geometry(handle), k_requested);
    EXPECT_EQ(window->OuterBounds(), k_requested);

    XWMHints* hints = XGetWMHints(probe().Connection(), handle);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_TRUE(hints->input);
    ASSERT_TRUE(hints->flags & WindowGroupHint);
    ::Window leader = hints->window_group;
    XFree(hints);
    EXPECT_NE(leader, handle);
    EXPECT_NE(leader, 0u);

    char host[256] {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    for (::Window w : { handle, leader }) {
        // WM_CLASS holds the instance name and then the class name, each ending in a NUL, hence
        // ten bytes. The leader carries the same identity as the window.
        EXPECT_EQ(probe().Bytes(w, "WM_CLASS"), std::string("zoom\0zoom\0", 10));
        EXPECT_EQ(probe().Longs(w, "_NET_WM_PID"),
            (std::vector<unsigned long> { static_cast<unsigned long>(getpid()) }));
        EXPECT_EQ(probe().Bytes(w, "WM_CLIENT_MACHINE"), host);
    }
    auto protocols = probe().Longs(handle, "WM_PROTOCOLS");
    // Both lists are sorted, so the property may list the two protocols in either order.
    std::sort(protocols.begin(), protocols.end());
    std::vector<unsigned long> expected { probe().Intern("WM_DELETE_WINDOW"),
        probe().Intern("_NET_WM_PING") };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(protocols, expected);
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_WINDOW_TYPE"),
        (std::vector<unsigned long> { probe().Intern("_NET_WM_WINDOW_TYPE_NORMAL") }));

    XSizeHints size_hints {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(probe().Connection(), handle, &size_hints, &supplied));
    // The position is marked as chosen, with north-west gravity, so a manager places the frame's
    // corner at the requested point. Having no min or max size leaves a main window resizable.
    EXPECT_EQ(size_hints.flags & (USPosition | PPosition | PSize | PWinGravity),
        USPosition | PPosition | PSize | PWinGravity);
    EXPECT_EQ(size_hints.win_gravity, NorthWestGravity);
    EXPECT_FALSE(size_hints.flags & (PMinSize | PMaxSize));
}

TEST_F(X11WithoutManager, SizesBeyondWhatXCarriesAreCutToIt)
{
    testing::internal::CaptureStderr();
    // X carries window sizes in 16 bits. The check expects at most 32767, with no X error written
    // to the captured stderr.
    auto window = CreateWindow(display(), { 0, 0, 1'000'000, 1'000'000 });
    SyncBackend();
    Size client = window->ClientSize();
    EXPECT_LE(client.width, 32767);
    EXPECT_LE(client.height, 32767);
    window->SetOuterBounds({ 0, 0, 2'000'000, 40 });
    SyncBackend();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(X11WithoutManager, TitlesAndIconsReachTheWindowAndTheLeader)
{
    auto window = CreateWindow(display(), k_requested);
    ::Window handle = HandleOf(*window);
    SyncBackend();
    XWMHints* hints = XGetWMHints(probe().Connection(), handle);
    ASSERT_TRUE(hints);
    ::Window leader = hints->window_group;
    XFree(hints);

    // The title holds non-ASCII UTF-8 bytes. Both WM_NAME and _NET_WM_NAME are expected to carry
    // them unchanged.
    const std::string title = "Zoom \xE2\x80\x93 F\xC3\xBCr Bilder";
    window->SetTitle(title);
    display().SetApplicationTitle("Zoom app");
    const uint32_t pixels[] = { 0xff0000ff, 0x80ffffff, 0x00000000, 0xfffefdfc, 0x12345678, 0xff00ff00 };
    window->SetIcon({ 3, 2, pixels });
    SyncBackend();

    EXPECT_EQ(probe().Bytes(handle, "_NET_WM_NAME"), title);
    EXPECT_EQ(probe().Bytes(handle, "WM_NAME"), title);
    EXPECT_EQ(probe().Bytes(leader, "_NET_WM_NAME"), "Zoom app");
    EXPECT_EQ(probe().Bytes(leader, "WM_NAME"), "Zoom app");
    // _NET_WM_ICON is width, height and then one 32-bit ARGB item per pixel. The pixels, fully
    // transparent ones included, are expected exactly as given.
    std::vector<unsigned long> icon { 3, 2 };
    icon.insert(icon.end(), std::begin(pixels), std::end(pixels));
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_ICON"), icon);
    EXPECT_EQ(probe().Longs(leader, "_NET_WM_ICON"), icon);
}

TEST_F(X11WithoutManager, DialogIsAModalFixedSizeTransientOfItsOwner)
{
    auto owner = CreateWindow(display(), k_requested);
    auto dialog = CreateWindow(display(), { 100, 120, 300, 200 }, WindowKind::Dialog, owner.get());
    ::Window handle = HandleOf(*dialog);
    SyncBackend();

    ::Window transient_for = 0;
    ASSERT_TRUE(XGetTransientForHint(probe().Connection(), handle, &transient_for));
    EXPECT_EQ(transient_for, HandleOf(*owner));
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_WINDOW_TYPE"),
        (std::vector<unsigned long> { probe().Intern("_NET_WM_WINDOW_TYPE_DIALOG") }));
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_STATE"),
        (std::vector<unsigned long> { probe().Intern("_NET_WM_STATE_MODAL") }));

    XSizeHints hints {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(probe().Connection(), handle, &hints, &supplied));
    // Equal minimum and maximum sizes are what make the dialog's size fixed.
    ASSERT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ((Size { hints.min_width, hints.min_height }), (Size { 300, 200 }));
    EXPECT_EQ((Size { hints.max_width, hints.max_height }), (Size { 300, 200 }));

    // A new size moves the fixed size along.
    dialog->SetOuterBounds({ 100, 120, 320, 240 });
    SyncBackend();
    ASSERT_TRUE(XGetWMNormalHints(probe().Connection(), handle, &hints, &supplied));
    EXPECT_EQ((Size { hints.min_width, hints.min_height }), (Size { 320, 240 }));
    EXPECT_EQ((Size { hints.max_width, hints.max_height }), (Size { 320, 240 }));
}

TEST_F(X11WithoutManager, PresentPutsTheBackBufferOnScreen)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);

    platform::PixelBuffer buffer = window->BackBuffer();
    ASSERT_EQ((Size { buffer.width, buffer.height }), (Size { 496, 486 }));
    // A stride of at least 4 bytes per pixel; it may be padded, which is why Paint goes by it.
    ASSERT_GE(buffer.stride, 496 * 4);
    Paint(buffer, Pattern);
    window->Present(std::array { Rect { 0, 0, 496, 486 } });
    std::vector<uint32_t> expected;
    for (int y = 0; y < 486; ++y)
        for (int x = 0; x < 496; ++x)
            expected.push_back(Pattern(x, y));
    // EXPECT_TRUE over `==` keeps a failure from printing both pictures of about 240,000 pixels
    // each.
    EXPECT_TRUE(probe().Pixels(handle, { 0, 0, 496, 486 }) == expected);

    // Only the presented part changes, at its own place.
    buffer = window->BackBuffer();
    // The whole buffer is repainted, yet only `part` is presented. The rest of the window must
    // still show the first pattern, proving nothing beyond the listed rectangle is copied.
    Paint(buffer, [](int, int) { return 0x123456u; });
    const Rect part { 10, 20, 30, 40 };
    window->Present(std::span(&part, 1));
    std::vector<uint32_t> shown = probe().Pixels(handle, { 0, 0, 496, 486 });
    int wrong = 0;
    for (int y = 0; y < 486; ++y)
        for (int x = 0; x < 496; ++x)
            wrong += shown[size_t(y) * 496 + size_t(x)]
                != (part.Contains({ x, y }) ? 0x123456u : Pattern(x, y));
    EXPECT_EQ(wrong, 0);
}

// What another window uncovers is put back by the backend from what was presented: the
// program hears nothing of it and paints nothing.
TEST_F(X11WithoutManager, AnUncoveredPartIsPutBackWithoutAnEvent)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);
    Paint(window->BackBuffer(), Pattern);
    window->Present(std::array { Rect { 0, 0, 496, 486 } });
    const std::vector<uint32_t> presented = probe().Pixels(handle, { 0, 0, 496, 486 });

    CoverAndUncover(probe(), { k_requested.x + 40, k_requested.y + 50, 200, 100 });
    // The close request follows the cover on the same server, so when it comes out, every event
    // caused by the cover has already been read.
    probe().SendDeleteWindow(handle);
    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, window.get(), &seen));
    SyncBackend();
    // Focus events are left out of the count, since with no manager the window may take the focus
    // as it maps.
    EXPECT_EQ(
        std::count_if(seen.begin(), seen.end(),
            [](const Event& e) { return e.kind != EventKind::FocusIn && e.kind != EventKind::FocusOut; }),
        1)
        << "only the close request reaches the program";
    EXPECT_TRUE(probe().Pixels(handle, { 0, 0, 496, 486 }) == presented);
}

// Shown and presented before its map's exposure is read, the window has nothing to mend; an
// exposure made after the present is put back.
TEST_F(X11WithoutManager, AnExposureOlderThanAPresentOfTheWholeWindowIsNotPutBack)
{
    auto window = CreateWindow(display(), k_requested);
    ::Window handle = HandleOf(*window);
    // No pump runs between Show and Present, so the map's exposure is still unread when the whole
    // window is presented.
    window->Show(ShowState::Normal);
    Paint(window->BackBuffer(), Pattern);
    window->Present(std::array { Rect { 0, 0, 496, 486 } });
    SyncBackend();
    // Marks that only a put-back would cover; the window's background is none, so
    // clearing a part changes no pixel there but makes an exposure of it.
    const Rect old_part { 10, 20, 30, 40 }, new_part { 100, 100, 20, 20 };
    GC gc = XCreateGC(probe().Connection(), handle, 0, nullptr);
    XSetForeground(probe().Connection(), gc, 0x000000);
    for (const Rect& r : { old_part, new_part })
        XFillRectangle(probe().Connection(), handle, gc, r.x, r.y, unsigned(r.width), unsigned(r.height));
    XFreeGC(probe().Connection(), gc);
    // With exposures True, clearing makes an exposure of new_part that is newer than the present.
    XClearArea(probe().Connection(), handle, new_part.x, new_part.y, unsigned(new_part.width),
        unsigned(new_part.height), True);
    XSync(probe().Connection(), False);

    std::vector<uint32_t> expected;
    for (int y = new_part.y; y < new_part.Bottom(); ++y)
        for (int x = new_part.x; x < new_part.Right(); ++x)
            expected.push_back(Pattern(x, y));
    // Only new_part is waited for. old_part is expected to stay black, which shows the older
    // exposure was not put back over it.
    ASSERT_TRUE(PumpUntilTrue(display(), [&] { return probe().Pixels(handle, new_part) == expected; }));
    EXPECT_EQ(
        probe().Pixels(handle, old_part), std::vector<uint32_t>(size_t(old_part.width * old_part.height), 0u))
        << "the map's exposure was put back after all";
}

// Both ways of getting pixels to the server, including growth of the image.
TEST_F(X11WithoutManager, SurfaceCopiesPixelsWithAndWithoutSharedMemory)
{
    ::Display* connection = probe().Connection();
    int screen = DefaultScreen(connection);
    // The surface is tested once with shared memory offered and once without, each time drawing
    // into a fresh pixmap the probe can read.
    for (bool shm : { true, false }) {
        SCOPED_TRACE(shm ? "MIT-SHM" : "XPutImage");
        Pixmap target
            = XCreatePixmap(connection, probe().Root(), 320, 240, unsigned(DefaultDepth(connection, screen)));
        GC gc = XCreateGC(connection, target, 0, nullptr);
        platform::X11ShmPolicy shm_policy(
            shm ? platform::X11ShmPolicy::Offer::Offered : platform::X11ShmPolicy::Offer::NotOffered);
        {
            // Each pixel is 32 bits, least significant byte first, with red, green and blue at the
            // masks given.
            const platform::X11PixelFormat format(
                platform::X11PixelFormat::Channels { 0xFF0000, 0x00FF00, 0x0000FF }, 32,
                platform::X11PixelFormat::ByteOrder::LeastSignificantFirst);
            platform::X11Surface surface(connection, shm_policy, format);
            // The second size is larger than the first, so the surface must grow its image between
            // the two passes.
            for (Size size : { Size { 100, 50 }, Size { 320, 240 } }) {
                platform::PixelBuffer buffer = surface.Pixels(size);
                ASSERT_EQ((Size { buffer.width, buffer.height }), size);
                // The segment is either in use or turned down for good.
                EXPECT_EQ(surface.UsesShm(), shm_policy.Allowed());
                // When shared memory is not offered, the surface never uses it.
                EXPECT_TRUE(shm || !surface.UsesShm());
                Paint(buffer, [&](int x, int y) { return Pattern(x + size.width, y); });
                surface.Put(target, gc, { 0, 0, size.width, size.height });
                std::vector<uint32_t> expected;
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x)
                        expected.push_back(Pattern(x + size.width, y));
                EXPECT_TRUE(probe().Pixels(target, { 0, 0, size.width, size.height }) == expected);

                // A part reaching past the buffer lands in place, clipped to it.
                const Rect whole { 0, 0, 320, 240 };
                std::vector<uint32_t> before = probe().Pixels(target, whole);
                Paint(buffer, [](int, int) { return 0x00c0ffeeu; });
                // The part reaches past the buffer. For 100x50 it is {25, 16, 100, 50}, and
                // clipped to the buffer it changes only {25, 16, 75, 34}; every other pixel must
                // keep its earlier value.
                const Rect part { size.width / 4, size.height / 3, size.width, size.height };
                surface.Put(target, gc, part);
                std::vector<uint32_t> after = probe().Pixels(target, whole);
                const Rect changed = part.Intersected({ 0, 0, size.width, size.height });
                int wrong = 0;
                for (int y = 0; y < whole.height; ++y)
                    for (int x = 0; x < whole.width; ++x) {
                        size_t i = size_t(y) * size_t(whole.width) + size_t(x);
                        wrong += after[i] != (changed.Contains({ x, y }) ? 0x00c0ffeeu : before[i]);
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
        // The surface's scope has already closed, so it is gone before the GC and the pixmap it
        // drew into are freed.
        XFreeGC(connection, gc);
        XFreePixmap(connection, target);
    }
}

TEST_F(X11WithoutManager, ResizeIsReportedOnlyWhenTheSizeChanges)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);

    // The old size once more, as a manager confirming a move would send it.
    XEvent configure {};
    configure.xconfigure.type = ConfigureNotify;
    configure.xconfigure.event = handle;
    configure.xconfigure.window = handle;
    configure.xconfigure.x = k_requested.x;
    configure.xconfigure.y = k_requested.y;
    configure.xconfigure.width = k_requested.width;
    configure.xconfigure.height = k_requested.height;
    // A ConfigureNotify repeating the current size, with the close request after it as a marker
    // that it has been read.
    probe().Send(handle, StructureNotifyMask, configure);
    probe().SendDeleteWindow(handle);
    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, window.get(), &seen));
    // No Resize may come from it, since the size did not change.
    EXPECT_TRUE(
        std::none_of(seen.begin(), seen.end(), [](const Event& e) { return e.kind == EventKind::Resize; }));

    window->SetOuterBounds({ 500, 100, 700, 560 });
    auto resize = PumpUntilKind(display(), EventKind::Resize, window.get());
    ASSERT_TRUE(resize);
    EXPECT_EQ(resize->size, (Size { 700, 560 }));
    EXPECT_EQ(window->ClientSize(), (Size { 700, 560 }));
    EXPECT_EQ(window->OuterBounds(), (Rect { 500, 100, 700, 560 }));

    platform::PixelBuffer buffer = window->BackBuffer();
    ASSERT_EQ((Size { buffer.width, buffer.height }), (Size { 700, 560 }));
    // The presented rectangle {600, 500, 200, 200} reaches past the 700x560 window. Only its part
    // inside is drawn, so the bottom-right pixel (699, 559) shows the colour.
    Paint(buffer, [](int x, int y) { return x >= 600 && y >= 500 ? 0xabcdefu : 0u; });
    window->Present(std::array { Rect { 600, 500, 200, 200 } });
    EXPECT_EQ(probe().Pixels(handle, { 699, 559, 1, 1 }), std::vector<uint32_t> { 0xabcdef });
}

// Made far larger than the screen from outside (as xdotool's windowsize does), or told so by
// an event of another client, the window keeps a buffer of the screen's size and still shows it.
TEST_F(X11WithoutManager, AWindowLargerThanTheScreenKeepsABufferOfTheScreensSize)
{
    struct Case {
        const char* what;
        Size size;
        bool synthetic;
    };
    for (const Case& c : { Case { "resized", { 20000, 20000 }, false },
             Case { "resized to the most X carries", { 65535, 65535 }, false },
             Case { "claimed by an event", { 65535, 40000 }, true } }) {
        SCOPED_TRACE(c.what);
        // Stderr is captured for each case, so any X error from the oversized window or its
        // teardown shows up in that case.
        testing::internal::CaptureStderr();
        auto window = CreateWindow(display(), k_requested);
        ShowAndWaitUntilMapped(*window);
        ::Window handle = HandleOf(*window);
        if (c.synthetic) {
            XEvent configure {};
            configure.xconfigure.type = ConfigureNotify;
            configure.xconfigure.event = handle;
            configure.xconfigure.window = handle;
            configure.xconfigure.width = c.size.width;
            configure.xconfigure.height = c.size.height;
            probe().Send(handle, StructureNotifyMask, configure);
        } else {
            XMoveResizeWindow(
                probe().Connection(), handle, 0, 0, unsigned(c.size.width), unsigned(c.size.height));
            XFlush(probe().Connection());
        }
        // The Resize event reports the full size even though the buffer stays at the screen's
        // 1920x1200.
        auto resize = PumpUntilKind(display(), EventKind::Resize, window.get());
        ASSERT_TRUE(resize);
        EXPECT_EQ(resize->size, c.size);

        platform::PixelBuffer buffer = window->BackBuffer();
        EXPECT_EQ((Size { buffer.width, buffer.height }), (Size { 1920, 1200 }));
        Paint(buffer, Pattern);
        window->Present(std::array { Rect { 0, 0, c.size.width, c.size.height } });
        // A synthetic event changes nothing on the server, where the window stays 496x486, so
        // pixels up to (1919, 1199) can only be checked after a real resize.
        if (!c.synthetic) {
            EXPECT_EQ(probe().Pixels(handle, { 0, 0, 1, 1 }), std::vector<uint32_t> { Pattern(0, 0) });
            EXPECT_EQ(
                probe().Pixels(handle, { 1919, 1199, 1, 1 }), std::vector<uint32_t> { Pattern(1919, 1199) });
        }
        // The window is destroyed and synced before the capture is read, so errors from tearing it
        // down are counted too.
        window.reset();
        SyncBackend();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// Whether a manager runs is read when the root's check property changes and when the
// manager's check window goes; a window that comes up without one takes the focus.
TEST_F(X11WithoutManager, AManagerIsNoticedWhenItComesAndWhenItGoes)
{
    // A reference into the display's state; reading it again after each pump sees what the backend
    // has taken in since.
    const auto& manager = static_cast<platform::X11Display&>(display()).Manager();
    ::Display* other = probe().Connection();
    auto focused = [&] {
        ::Window focus = None;
        int revert = 0;
        XGetInputFocus(other, &focus, &revert);
        return focus;
    };
    EXPECT_FALSE(manager.Running());
    auto first = CreateWindow(display(), { 0, 0, 200, 200 });
    ShowAndWaitUntilMapped(*first);
    // With no manager running, a window that comes up takes the focus itself.
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return focused() == HandleOf(*first); }));

    // A check window that names itself, named by the root: a manager runs, and hands out the focus.
    ::Window check = XCreateSimpleWindow(other, probe().Root(), 0, 0, 1, 1, 0, 0, 0);
    long id = long(check);
    XChangeProperty(other, check, probe().Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&id), 1);
    // The check window names itself, and the root names it. Only both together are expected to
    // make Running() true.
    probe().SetRootProperty("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, { id });
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return manager.Running(); }));
    auto second = CreateWindow(display(), { 300, 0, 200, 200 });
    ShowAndWaitUntilMapped(*second);
    SyncBackend();
    // With a manager running, the backend leaves the focus to the manager. The probe plays that
    // manager and hands out nothing, so `first` keeps the focus.
    EXPECT_EQ(focused(), HandleOf(*first));

    // It dies and leaves the root's property behind.
    XDestroyWindow(other, check);
    XSync(other, False);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return !manager.Running(); }));
    // Hidden and shown again, with the manager's check window now destroyed, so the backend takes
    // the focus itself again.
    second->Hide();
    ShowAndWaitUntilMapped(*second);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return focused() == HandleOf(*second); }));

    // A root property naming a window that does not name itself is no manager either, and
    // asking that window changes nothing of what it sends, nor what the root sends.
    probe().SetRootProperty("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, { long(HandleOf(*first)) });
    // `first` has no _NET_SUPPORTING_WM_CHECK property of its own, so Running() must stay false
    // for the whole 300 ms.
    EXPECT_FALSE(PumpUntilTrue(
        display(), [&] { return manager.Running(); }, 300ms));
    check = XCreateSimpleWindow(other, probe().Root(), 0, 0, 1, 1, 0, 0, 0);
    id = long(check);
    XChangeProperty(other, check, probe().Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&id), 1);
    probe().SetRootProperty("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, { id });
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return manager.Running(); }));
    // The close request must still reach `first` after its window was named as a check window.
    probe().SendDeleteWindow(HandleOf(*first));
    EXPECT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, first.get()));
    // Destroying the second check window here keeps it from outliving the test on the shared
    // server.
    XDestroyWindow(other, check);
}

TEST_F(X11WithoutManager, ActivateMovesTheFocus)
{
    auto first = CreateWindow(display(), { 0, 0, 200, 200 });
    auto second = CreateWindow(display(), { 300, 0, 200, 200 });
    ShowAndWaitUntilMapped(*first);
    ShowAndWaitUntilMapped(*second);

    first->Activate();
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::FocusIn, first.get()));
    std::vector<Event> seen;
    second->Activate();
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::FocusIn, second.get(), &seen));
    // The earlier window hears that it lost the focus before the new one's FocusIn is matched.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
        [&](const Event& e) { return e.kind == EventKind::FocusOut && e.window == first.get(); }));
}

TYPED_TEST(X11Input, ArrivesUntilTheWindowIsDisabled)
{
    auto& x11 = static_cast<platform::X11Display&>(this->display());
    // Only the instantiation without a forced core pointer expects XInput, since this Xvfb offers
    // it.
    constexpr bool k_offered = std::is_same_v<TypeParam, X11WithoutManager>;
    EXPECT_EQ(x11.XInput() != nullptr, k_offered);
    auto window = CreateWindow(this->display(), k_requested);
    this->ShowAndWaitUntilMapped(*window);
    this->Focus(*window);

    RunCommand("xdotool mousemove 600 200");
    // The pointer at root (600, 200) less the window's corner (547, 132) gives the expected client
    // point (53, 68).
    auto motion = PumpUntil(this->display(), [&](const Event& e) {
        return e.kind == EventKind::Motion && e.position == Point { 53, 68 };
    });
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->window, window.get());

    std::vector<Event> seen;
    // Wheel button 5 is expected to arrive as a ButtonDown of WheelDown. The ButtonUp of button 5
    // only ends the pump.
    RunCommand("xdotool click 1 click 5");
    ASSERT_TRUE(PumpUntil(
        this->display(), [](const Event& e) { return e.kind == EventKind::ButtonUp && e.button == 5; },
        &seen));
    auto down = std::find_if(
        seen.begin(), seen.end(), [](const Event& e) { return e.kind == EventKind::ButtonDown; });
    ASSERT_NE(down, seen.end());
    EXPECT_EQ(down->button, platform::Button::Left);
    EXPECT_EQ(down->position, (Point { 53, 68 }));
    EXPECT_EQ(down->window, window.get());
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Event& e) {
        return e.kind == EventKind::ButtonDown && e.button == platform::Button::WheelDown;
    }));

    seen.clear();
    RunCommand("xdotool key shift+a");
    // The keysym of the left Shift key, whose release after the shifted letter ends the pump.
    constexpr uint32_t k_shift_l = 0xffe1;
    ASSERT_TRUE(PumpUntil(
        this->display(), [](const Event& e) { return e.kind == EventKind::KeyUp && e.key == k_shift_l; },
        &seen));
    auto key = std::find_if(seen.begin(), seen.end(),
        [](const Event& e) { return e.kind == EventKind::KeyDown && e.key == 'A'; });
    ASSERT_NE(key, seen.end());
    // The letter comes out upper case, with Shift in the modifiers.
    EXPECT_TRUE(key->modifiers & platform::Modifier::Shift);
    EXPECT_EQ(key->window, window.get());

    // Disabled, the window still gets everything but input.
    window->SetInputEnabled(false);
    RunCommand("xdotool key x click 1 mousemove 610 210");
    // xdotool has exited before this is sent, so its input events precede the close request that
    // ends the pump.
    this->probe().SendDeleteWindow(HandleOf(*window));
    seen.clear();
    ASSERT_TRUE(PumpUntilKind(this->display(), EventKind::CloseRequest, window.get(), &seen));
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), IsInput));

    window->SetInputEnabled(true);
    // Input enabled again is expected to come through.
    RunCommand("xdotool key b");
    EXPECT_TRUE(PumpUntil(
        this->display(), [](const Event& e) { return e.kind == EventKind::KeyDown && e.key == 'b'; }));
}

TEST_F(X11WithoutManager, TheKeypadNavigatesLikeTheMainBlock)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    Focus(*window);

    // Each keypad key must come out as the main block's key, in the order pressed.
    RunCommand("xdotool key KP_Left KP_Right KP_Up KP_Down KP_Prior KP_Next KP_Home KP_End");
    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntil(
        display(), [](const Event& e) { return e.kind == EventKind::KeyUp && e.key == platform::Key::End; },
        &seen));
    std::vector<uint32_t> pressed;
    for (const Event& e : seen)
        if (e.kind == EventKind::KeyDown)
            pressed.push_back(e.key);
    namespace Key = platform::Key;
    EXPECT_EQ(pressed,
        (std::vector<uint32_t> {
            Key::Left, Key::Right, Key::Up, Key::Down, Key::PageUp, Key::PageDown, Key::Home, Key::End }));
}

TEST_F(X11WithoutManager, HeldKeyRepeatsPressesWithoutReleases)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    Focus(*window);

    // Long enough for the server's autorepeat to start.
    RunCommand("xdotool keydown a sleep 1 keyup a");
    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntil(
        display(), [](const Event& e) { return e.kind == EventKind::KeyUp && e.key == 'a'; }, &seen));
    std::vector<EventKind> keys;
    for (const Event& e : seen)
        if ((e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp) && e.key == 'a')
            keys.push_back(e.kind);
    // At least three events for 'a' means the server repeated the key at least once.
    ASSERT_GE(keys.size(), 3u) << "no autorepeat seen";
    // Every event but the last is a KeyDown, so the repeats bring no KeyUp between them; only the
    // real release ends the run.
    EXPECT_TRUE(
        std::all_of(keys.begin(), keys.end() - 1, [](EventKind k) { return k == EventKind::KeyDown; }));
}

TEST_F(X11WithoutManager, QueuedMotionsComeOutAsTheLatestOne)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);

    constexpr int k_motions = 20;
    for (int i = 0; i < k_motions; ++i) {
        XEvent motion {};
        motion.xmotion.type = MotionNotify;
        motion.xmotion.window = handle;
        motion.xmotion.root = probe().Root();
        motion.xmotion.x = i;
        motion.xmotion.y = 2 * i;
        motion.xmotion.same_screen = True;
        // Synthetic motions with no XSync between them, so all of them can sit in the backend's
        // queue at once.
        XSendEvent(probe().Connection(), handle, False, PointerMotionMask, &motion);
    }
    probe().SendDeleteWindow(handle);

    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, window.get(), &seen));
    std::vector<Event> motions;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(motions),
        [](const Event& e) { return e.kind == EventKind::Motion; });
    ASSERT_FALSE(motions.empty());
    // Fewer motions come out than were sent, and the last one is (19, 38), the final position
    // sent.
    EXPECT_LT(motions.size(), size_t(k_motions));
    EXPECT_EQ(motions.back().position, (Point { k_motions - 1, 2 * (k_motions - 1) }));
}

TEST_F(X11WithoutManager, NextEventWaitsUntilTheDeadlineAndNoLonger)
{
    auto deadline = display().Now() + 50ms;
    EXPECT_FALSE(display().NextEvent(deadline));
    // With nothing queued, NextEvent returns nothing and not before the deadline.
    EXPECT_GE(display().Now(), deadline);

    // Something queued comes out even when the deadline has passed.
    auto window = CreateWindow(display(), k_requested);
    SyncBackend();
    EXPECT_FALSE(display().Pending());
    probe().SendDeleteWindow(HandleOf(*window));
    auto give_up = display().Now() + k_patience;
    // Polling Pending with short sleeps, up to k_patience, waits until the close request is in the
    // queue without taking it out.
    while (!display().Pending() && display().Now() < give_up)
        std::this_thread::sleep_for(1ms);
    // A deadline already a second in the past still returns the queued event instead of nothing.
    std::optional<Event> event = display().NextEvent(display().Now() - 1s);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, EventKind::CloseRequest);
    EXPECT_EQ(event->window, window.get());
}

TEST_F(X11WithoutManager, ProtocolErrorsAreReportedAndSurvivedButNotThoseOfWindowsDestroyedFromOutside)
{
    auto window = CreateWindow(display(), k_requested);
    SyncBackend();
    // Another client destroys the window under the backend's feet: what the
    // backend still sends for it fails, as expected, without a word.
    XDestroyWindow(probe().Connection(), HandleOf(*window));
    XSync(probe().Connection(), False);
    testing::internal::CaptureStderr();
    // Read after the outside destroy, the bounds come back empty; the test expects Rect {}.
    Rect bounds = window->OuterBounds();
    window.reset();
    auto other = CreateWindow(display(), k_requested);
    bool mapped = ShowAndSettle(display(), *other, probe());
    std::string errors = testing::internal::GetCapturedStderr();
    // Destroying the window and mapping another must not write any error for the window already
    // gone.
    EXPECT_EQ(bounds, Rect {});
    EXPECT_TRUE(mapped);
    EXPECT_EQ(errors, "");

    // Any other error is reported in one line, and the connection goes on.
    ::Display* connection = static_cast<platform::X11Display&>(display()).Connection();
    testing::internal::CaptureStderr();
    // An id that names no window of this client, so mapping it is expected to raise BadWindow.
    XMapWindow(connection, 0x3FFFFF);
    XSync(connection, False);
    errors = testing::internal::GetCapturedStderr();
    // Exactly one line, opening with the prefix and the error's name, and the connection goes on,
    // as the Hide and sync after show.
    EXPECT_EQ(CountLines(errors), 1) << errors;
    EXPECT_TRUE(StartsWith(errors, "zoom: X error: BadWindow")) << errors;
    other->Hide();
    SyncBackend();
}

TEST_F(X11WithoutManager, LosingTheServerEndsTheProgramWithOneLine)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    // The child shuts its socket down and then waits with no deadline. Exit code 1 and exactly
    // that one line are expected. Codes 2 and 3 mark a child that could not open the display or
    // that came back from the wait.
    EXPECT_EXIT(
        {
            auto display = OpenAsProgram().display;
            if (!display)
                std::_Exit(2);
            auto& x11 = static_cast<platform::X11Display&>(*display);
            shutdown(ConnectionNumber(x11.Connection()), SHUT_RDWR);
            display->NextEvent(std::nullopt);
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "^zoom: lost the connection to the X server\n$");
}

// A reply too large for the memory left makes Xlib give the connection up as if the server had
// gone; the line says what happened.
TEST_F(X11WithoutManager, ARequestOutOfMemoryIsReportedAsThatNotAsALostConnection)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more memory than the limit allows";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    // The sixth field of /proc/self/statm is the data pages. The limit is that many pages plus 1
    // MiB, while the image of a 1920x1200 picture at 4 bytes per pixel is 9,216,000 bytes, so the
    // reply cannot be allocated.
    EXPECT_EXIT(
        {
            auto display = OpenAsProgram().display;
            if (!display)
                std::_Exit(2);
            ::Display* connection = static_cast<platform::X11Display&>(*display).Connection();
            Pixmap large = XCreatePixmap(connection, DefaultRootWindow(connection), 1920, 1200, 24);
            XSync(connection, False);
            unsigned long fields[6] {};
            std::FILE* statm = std::fopen("/proc/self/statm", "r");
            if (!statm
                || std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &fields[0], &fields[1], &fields[2],
                       &fields[3], &fields[4], &fields[5])
                    != 6)
                std::_Exit(4);
            std::fclose(statm);
            // Room for a megabyte more of private memory; the picture's reply takes nine.
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = rlim_t(fields[5]) * rlim_t(sysconf(_SC_PAGESIZE)) + (1u << 20);
            setrlimit(RLIMIT_DATA, &limit);
            XGetImage(connection, large, 0, 0, 1920, 1200, AllPlanes, ZPixmap);
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "^zoom: Out of memory\n$");
}

TEST(X11Open, DrawsOnScreensOfEveryDepthAndSaysWhenThereIsNoServer)
{
    // Each depth gets its own server with a 640x480 screen.
    for (int depth : { 8, 15, 16, 30 }) {
        SCOPED_TRACE(testing::Message() << depth << "-bit screen");
        std::unique_ptr<test_support::Xvfb> server;
        ASSERT_NO_THROW(server = std::make_unique<test_support::Xvfb>(
                            test_support::Xvfb::Options { .screen = "640x480x" + std::to_string(depth) }));
        testing::internal::CaptureStderr();
        platform::OpenedDisplay opened = OpenAsProgram();
        ASSERT_TRUE(opened.display) << opened.failure;
        EXPECT_EQ(static_cast<platform::X11Display&>(*opened.display).Depth(), depth);
        auto window = CreateWindow(*opened.display, { 10, 10, 200, 100 });
        Probe probe;
        ASSERT_TRUE(ShowAndSettle(*opened.display, *window, probe));
        platform::PixelBuffer buffer = window->BackBuffer();
        // The back buffer takes the screen's depth, not a fixed 24 or 32 bits.
        EXPECT_EQ(buffer.depth, depth) << "the picture rules go by the screen's depth";
        Paint(buffer, Pattern);
        window->Present(std::array { Rect { 0, 0, buffer.width, buffer.height } });
        // Put back as it was converted on the way out.
        const Rect client { 0, 0, 200, 100 };
        // The expected picture is what the server shows after the present, not Pattern itself,
        // since at lower depths colours lose bits on the way.
        const std::vector<uint32_t> presented = probe.Pixels(HandleOf(*window), client);
        CoverAndUncover(probe, { 20, 30, 100, 50 });
        EXPECT_TRUE(PumpUntilTrue(
            *opened.display, [&] { return probe.Pixels(HandleOf(*window), client) == presented; }));
        window.reset();
        opened.display.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no X errors";
    }
    // No server at all. The test servers live on :90 to :189, so this display stays
    // free however many tests run at once.
    setenv("DISPLAY", ":4095", 1);
    platform::OpenedDisplay opened = OpenAsProgram();
    unsetenv("DISPLAY");
    EXPECT_FALSE(opened.display);
    // The failure text names the display as given, in quotes.
    EXPECT_EQ(opened.failure, "cannot open the X display \":4095\"");
}

TEST(X11Open, FallsBackToPlainImagesWhenTheServerCannotMapSharedMemory)
{
    std::unique_ptr<test_support::Xvfb> server;
    try {
        server = std::make_unique<test_support::Xvfb>(
            test_support::Xvfb::Options { .separate_ipc_namespace = true });
    } catch (const std::exception& error) {
        // A server that cannot start in its own IPC namespace skips the test instead of failing
        // it.
        GTEST_SKIP() << error.what();
    }
    Probe probe;
    auto display = OpenAsProgram().display;
    ASSERT_TRUE(display);
    auto window = CreateWindow(*display, k_requested);

    // The refused segment is the backend's business, not the user's.
    testing::internal::CaptureStderr();
    bool mapped = ShowAndSettle(*display, *window, probe);
    platform::PixelBuffer buffer = window->BackBuffer();
    Paint(buffer, Pattern);
    window->Present(std::array { Rect { 0, 0, buffer.width, buffer.height } });
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(mapped);
    EXPECT_EQ(errors, "");
    // After the refused attach, shared memory is turned off for the display, and the picture must
    // still arrive in full through plain images.
    EXPECT_FALSE(static_cast<platform::X11Display&>(*display).Shm().Allowed());
    std::vector<uint32_t> expected;
    for (int y = 0; y < k_requested.height; ++y)
        for (int x = 0; x < k_requested.width; ++x)
            expected.push_back(Pattern(x, y));
    EXPECT_TRUE(probe.Pixels(HandleOf(*window), { 0, 0, k_requested.width, k_requested.height }) == expected);
}

TEST_F(X11WithManager, FrameCornerAndOuterSizeAreAsRequested)
{
    auto window = CreateWindow(display(), k_requested);
    window->SetTitle("zoom frame test");
    window->Show(ShowState::Normal);
    ::Window handle = HandleOf(*window);

    auto frame = [&] {
        auto extents = probe().Longs(handle, "_NET_FRAME_EXTENTS");
        // Padding to four zeros keeps the indexing below in range before the manager has set the
        // property.
        extents.resize(4);
        return extents;
    };
    auto outer = [&] {
        auto e = frame();
        Rect client = probe().Geometry(handle);
        // The extents are left, right, top and bottom, so the outer rectangle starts one frame
        // edge left of and above the client and grows by both edges.
        return Rect { client.x - int(e[0]), client.y - int(e[2]), client.width + int(e[0] + e[1]),
            client.height + int(e[2] + e[3]) };
    };
    // Waiting for the reparent as well as NormalState, since extents read before the frame exists
    // would make the outer rectangle equal the client's.
    ASSERT_TRUE(PumpUntilTrue(display(),
        [&] {
            return probe().WmState(handle) == NormalState && probe().Parent(handle) != probe().Root()
                && outer() == k_requested;
        }))
        << "outer frame ended at " << testing::PrintToString(outer());
    auto extents = frame();
    EXPECT_GT(extents[2], 0u) << "the manager draws a caption";
    // With the frame outside the requested bounds, the client is those bounds less both pairs of
    // extents.
    Size client { k_requested.width - int(extents[0] + extents[1]),
        k_requested.height - int(extents[2] + extents[3]) };
    EXPECT_EQ(window->ClientSize(), client);
    EXPECT_EQ(window->OuterBounds(), k_requested);
}

TEST_F(X11WithManager, CloseFromAnotherProgramArrivesAsCloseRequest)
{
    auto window = CreateWindow(display(), k_requested);
    window->SetTitle("zoom close test");
    window->Show(ShowState::Normal);
    ::Window handle = HandleOf(*window);
    ASSERT_TRUE(PumpUntilTrue(display(), [&] { return probe().WmState(handle) == NormalState; }));

    // wmctrl finds the window by the title set above, and the request reaches it through the
    // manager.
    RunCommand("wmctrl -c 'zoom close test'");
    auto close = PumpUntil(display(), [](const Event& e) { return e.kind == EventKind::CloseRequest; });
    ASSERT_TRUE(close);
    EXPECT_EQ(close->window, window.get());
}

TEST_F(X11WithManager, PingIsAnsweredToTheRoot)
{
    auto window = CreateWindow(display(), k_requested);
    window->Show(ShowState::Normal);
    ::Window handle = HandleOf(*window);
    // The reply is sent to the root with substructure masks, so the probe selects
    // SubstructureNotify on the root to receive it.
    XSelectInput(probe().Connection(), probe().Root(), SubstructureNotifyMask);

    const Atom protocols = probe().Intern("WM_PROTOCOLS");
    const Atom ping = probe().Intern("_NET_WM_PING");
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = handle;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    // The timestamp is chosen so the reply can be matched: the answer must carry the same
    // timestamp and window back.
    event.xclient.data.l[1] = 4242;
    event.xclient.data.l[2] = long(handle);
    probe().Send(handle, NoEventMask, event);

    EXPECT_TRUE(PumpUntilTrue(display(), [&] {
        // Each call drains the probe's whole queue, because the manager's own events to the root
        // may come before the reply.
        while (XPending(probe().Connection())) {
            XEvent reply;
            XNextEvent(probe().Connection(), &reply);
            if (reply.type == ClientMessage && reply.xclient.window == probe().Root()
                && reply.xclient.message_type == protocols && Atom(reply.xclient.data.l[0]) == ping
                && reply.xclient.data.l[1] == 4242 && ::Window(reply.xclient.data.l[2]) == handle)
                return true;
        }
        return false;
    }));
}

TEST_F(X11WithManager, ShowStatesGoThroughTheManager)
{
    auto window = CreateWindow(display(), { 100, 100, 400, 300 });
    ::Window handle = HandleOf(*window);
    auto maximized = [&] {
        auto state = probe().Longs(handle, "_NET_WM_STATE");
        auto has = [&](const char* name) {
            return std::find(state.begin(), state.end(), probe().Intern(name)) != state.end();
        };
        return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    };

    window->Show(ShowState::Maximized);
    auto resize = PumpUntilKind(display(), EventKind::Resize, window.get());
    ASSERT_TRUE(resize);
    // A maximized window on the 1920x1200 screen, less the frame, is expected to be wider than
    // 1800 and taller than 1000.
    EXPECT_GT(resize->size.width, 1800);
    EXPECT_GT(resize->size.height, 1000);
    EXPECT_TRUE(PumpUntilTrue(display(), maximized));

    window->Show(ShowState::Minimized);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return probe().WmState(handle) == IconicState; }));

    window->Show(ShowState::Normal);
    EXPECT_TRUE(
        PumpUntilTrue(display(), [&] { return probe().WmState(handle) == NormalState && !maximized(); }));
    // Back in the normal state, the width must return under 1000, near the requested 400.
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return window->ClientSize().width < 1000; }));

    window->Hide();
    EXPECT_TRUE(PumpUntilTrue(display(), [&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(probe().Connection(), handle, &attributes);
        // Hidden, the window is unmapped and the manager gives it back to the root, so the parent
        // is the root again.
        return attributes.map_state == IsUnmapped && probe().Parent(handle) == probe().Root();
    }));

    // Minimized from the start.
    auto iconic = CreateWindow(display(), { 100, 100, 400, 300 });
    // A window first shown minimized is expected to come up in IconicState without ever being
    // shown normally.
    iconic->Show(ShowState::Minimized);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return probe().WmState(HandleOf(*iconic)) == IconicState; }));
}

TEST_F(X11WithManager, ActivateAsksTheManagerForFocus)
{
    auto first = CreateWindow(display(), { 0, 0, 300, 300 });
    auto second = CreateWindow(display(), { 400, 0, 300, 300 });
    ShowAndWaitUntilMapped(*first);
    ShowAndWaitUntilMapped(*second);
    auto active = [&] {
        auto value = probe().Longs(probe().Root(), "_NET_ACTIVE_WINDOW");
        return value.empty() ? 0ul : value[0];
    };

    // The first window is activated again last, so moving the focus back to a window that had it
    // is checked too.
    for (platform::Window* window : { first.get(), second.get(), first.get() }) {
        window->Activate();
        EXPECT_TRUE(PumpUntilKind(display(), EventKind::FocusIn, window));
        EXPECT_TRUE(PumpUntilTrue(display(), [&] { return active() == HandleOf(*window); }));
    }
}

}
