// SPDX-License-Identifier: MIT
#include "platform/x11/x11_display.h"

#include "platform/keys.h"
#include "platform/monitor_area.h"
#include "platform/x11/x11_monitors.h"

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_untrusted_numbers.h"
#include "platform/x11/x11_window.h"

#include <algorithm>
#include <climits>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

    X11Atoms InternAtoms(::Display* connection)
    {
        struct Entry {
            const char* name;
            Atom X11Atoms::*atom;
        };
        static constexpr Entry k_entries[] = {
            { "UTF8_STRING", &X11Atoms::utf8_string },
            { "WM_PROTOCOLS", &X11Atoms::wm_protocols },
            { "WM_DELETE_WINDOW", &X11Atoms::wm_delete_window },
            { "_NET_WM_PING", &X11Atoms::net_wm_ping },
            { "_NET_WM_PID", &X11Atoms::net_wm_pid },
            { "_NET_WM_NAME", &X11Atoms::net_wm_name },
            { "_NET_WM_ICON", &X11Atoms::net_wm_icon },
            { "_NET_WM_STATE", &X11Atoms::net_wm_state },
            { "_NET_WM_STATE_MAXIMIZED_VERT", &X11Atoms::net_wm_state_maximized_vert },
            { "_NET_WM_STATE_MAXIMIZED_HORZ", &X11Atoms::net_wm_state_maximized_horz },
            { "_NET_WM_STATE_MODAL", &X11Atoms::net_wm_state_modal },
            { "_NET_WM_WINDOW_TYPE", &X11Atoms::net_wm_window_type },
            { "_NET_WM_WINDOW_TYPE_NORMAL", &X11Atoms::net_wm_window_type_normal },
            { "_NET_WM_WINDOW_TYPE_DIALOG", &X11Atoms::net_wm_window_type_dialog },
            { "_NET_FRAME_EXTENTS", &X11Atoms::net_frame_extents },
            { "_NET_REQUEST_FRAME_EXTENTS", &X11Atoms::net_request_frame_extents },
            { "_NET_SUPPORTING_WM_CHECK", &X11Atoms::net_supporting_wm_check },
            { "_NET_ACTIVE_WINDOW", &X11Atoms::net_active_window },
            { "_NET_WORKAREA", &X11Atoms::net_workarea },
            { "_NET_CURRENT_DESKTOP", &X11Atoms::net_current_desktop },
            { "_MOTIF_WM_HINTS", &X11Atoms::motif_wm_hints },
            { "AT_SPI_BUS", &X11Atoms::at_spi_bus },
        };
        constexpr int k_count = int(std::size(k_entries));
        char* names[k_count];
        for (int i = 0; i < k_count; ++i)
            names[i] = const_cast<char*>(k_entries[i].name);
        Atom values[k_count];
        XInternAtoms(connection, names, k_count, False, values);
        X11Atoms atoms {};
        for (int i = 0; i < k_count; ++i)
            atoms.*k_entries[i].atom = values[i];
        return atoms;
    }

    int ReadDpi(::Display* connection)
    {
        const char* resources = XResourceManagerString(connection);
        if (!resources)
            return k_default_dpi;
        XrmInitialize();
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value {};
        bool found = XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value);
        int dpi = DpiFromResource(found ? value.addr : nullptr);
        XrmDestroyDatabase(database);
        return dpi;
    }

    // Modifier and pointer button bits; the keyboard group bits above them
    // would only confuse comparisons with platform::Modifier.
    constexpr unsigned int k_state_mask = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask
        | Mod4Mask | Mod5Mask | Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

    // Far more than any property read here holds (a work area per desktop).
    constexpr long k_max_property_longs = 1 << 16;

    int TimeoutMs(Clock::time_point now, Clock::time_point deadline)
    {
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        return int(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
    }

}

X11Display::X11Display(
    ::Display* connection, std::string class_name, std::span<const uint32_t> interface_colours)
    : m_connection(connection)
    , m_class_name(std::move(class_name))
    , m_screen(DefaultScreen(connection))
    , m_root(RootWindow(connection, m_screen))
    , m_atoms(InternAtoms(connection))
    , m_dpi(ReadDpi(connection))
    , m_shm_allowed(XShmQueryExtension(connection))
{
    Visual* visual = DefaultVisual(m_connection, m_screen);
    int bits = BitsPerPixel(m_connection, DefaultDepth(m_connection, m_screen));
    auto order = (bits == 1 ? BitmapBitOrder(m_connection) : ImageByteOrder(m_connection)) == MSBFirst
        ? X11PixelFormat::ByteOrder::MostSignificantFirst
        : X11PixelFormat::ByteOrder::LeastSignificantFirst;
    if (visual->c_class == DirectColor) {
        m_ramps = std::make_unique<X11RampColormap>(m_connection, m_screen);
        // A manager installs the map of the window that has the focus; without one nobody would.
        if (!WindowManagerRunning())
            XInstallColormap(m_connection, m_ramps->Map());
    }
    if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
        m_format.emplace(X11PixelFormat::Channels { uint32_t(visual->red_mask), uint32_t(visual->green_mask),
                             uint32_t(visual->blue_mask) },
            bits, order);
    } else {
        m_colormap = std::make_unique<X11Colormap>(m_connection, m_screen, interface_colours);
        m_format.emplace(m_colormap->Palette(), bits, order);
    }

    // A held key then gives press, press, ..., release instead of pairs.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(m_connection, True, &detectable);

    // Never mapped: it stands for the application as a whole.
    m_leader = XCreateSimpleWindow(m_connection, m_root, -100, -100, 1, 1, 0, 0, 0);
    SetIdentity(m_leader);
    XWMHints hints {};
    hints.flags = WindowGroupHint;
    hints.window_group = m_leader;
    XSetWMHints(m_connection, m_leader, &hints);

    // An accessibility bus that starts later, or again, says so on the root window.
    XSelectInput(m_connection, m_root, PropertyChangeMask);
    m_bus_to_join = AccessibilityBusAddress();
    XFlush(m_connection);
}

X11Display::~X11Display()
{
    if (OnClose)
        OnClose();
    m_accessibility.reset();
    XDestroyWindow(m_connection, m_leader);
    m_colormap.reset();
    m_ramps.reset();
    XCloseDisplay(m_connection);
}

int X11Display::BitsPerPixel(::Display* connection, int depth)
{
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(connection, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth)
            bits = formats[i].bits_per_pixel;
    }
    if (formats)
        XFree(formats);
    return bits;
}

int X11Display::Depth() const
{
    return DefaultDepth(m_connection, m_screen);
}

Rect X11Display::MonitorArea(Point screen_point) const
{
    Rect screen { 0, 0, DisplayWidth(m_connection, m_screen), DisplayHeight(m_connection, m_screen) };
    // The manager's work area of the current desktop, where what it says makes sense.
    std::optional<Rect> work_area;
    std::vector<long> area = ReadLongs(m_root, m_atoms.net_workarea, XA_CARDINAL);
    std::vector<long> current = ReadLongs(m_root, m_atoms.net_current_desktop, XA_CARDINAL);
    long desktop = current.empty() ? 0 : current[0];
    size_t desktops = area.size() / 4;
    if (desktop < 0 || size_t(desktop) >= desktops)
        desktop = 0;
    if (desktops > 0) {
        const long* r = &area[size_t(desktop) * 4];
        bool sane = r[2] > 0 && r[3] > 0 && r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= screen.width
            && r[1] + r[3] <= screen.height;
        if (sane)
            work_area = Rect { int(r[0]), int(r[1]), int(r[2]), int(r[3]) };
    }
    std::vector<Rect> monitors = ReadMonitors(m_connection, m_root);
    return MonitorWorkArea(monitors, work_area, screen, screen_point);
}

void X11Display::SetApplicationTitle(std::string_view utf8)
{
    m_application_title = utf8;
    SetName(m_leader, utf8);
    XFlush(m_connection);
}

std::unique_ptr<Window> X11Display::CreateWindow(const WindowOptions& options)
{
    return std::make_unique<X11Window>(*this, options);
}

bool X11Display::Pending()
{
    return !m_ready.empty() || PumpQueued();
}

std::optional<Event> X11Display::NextEvent(std::optional<Clock::time_point> deadline)
{
    for (;;) {
        if (!m_ready.empty() || PumpQueued()) {
            Event event = m_ready.front();
            m_ready.pop_front();
            return event;
        }
        int timeout = -1;
        if (deadline) {
            auto now = Clock::now();
            if (now >= *deadline)
                return std::nullopt;
            timeout = TimeoutMs(now, *deadline);
        }
        XFlush(m_connection);
        Wait(timeout);
    }
}

void X11Display::Wait(int timeout)
{
    if (!m_bus_to_join.empty()) {
        JoinAccessibilityBus();
        if (!m_ready.empty())
            return;
    }
    // What a flush of the bus read on the way is answered before waiting.
    if (m_accessibility && !m_accessibility->Dispatch()) {
        LeaveAccessibilityBus();
        return;
    }
    pollfd fds[2] = { { ConnectionNumber(m_connection), POLLIN, 0 }, { -1, POLLIN, 0 } };
    if (m_accessibility)
        fds[1].fd = m_accessibility->Fd();
    // Whatever woke it (data, a hang-up, EINTR), the next round finds out.
    poll(fds, m_accessibility ? 2 : 1, timeout);
    if (m_accessibility && fds[1].revents != 0 && !m_accessibility->Dispatch())
        LeaveAccessibilityBus();
}

std::string X11Display::AccessibilityBusAddress() const
{
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address)
        return address;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string address;
    if (XGetWindowProperty(m_connection, m_root, m_atoms.at_spi_bus, 0, 1024, False, AnyPropertyType, &type,
            &format, &count, &remaining, &data)
            == Success
        && data) {
        if (format == 8)
            address.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return address;
}

void X11Display::JoinAccessibilityBus()
{
    std::string address = std::exchange(m_bus_to_join, {});
    if (m_accessibility && address == m_bus_joined)
        return;
    m_accessibility.reset();
    std::string failure;
    m_accessibility = AtspiAdapter::Connect(
        address, m_application_title, [this](const Event& event) { m_ready.push_back(event); }, failure);
    if (!m_accessibility) {
        m_bus_joined.clear();
        if (ReportFault)
            ReportFault(failure);
        return;
    }
    m_bus_joined = address;
    for (const auto& [handle, window] : m_windows)
        window->ServeAccessibleTree();
    m_ready.push_back({ .kind = EventKind::AccessibilityChanged });
}

void X11Display::LeaveAccessibilityBus()
{
    m_accessibility.reset();
    m_bus_joined.clear();
    m_ready.push_back({ .kind = EventKind::AccessibilityChanged });
}

bool X11Display::WindowManagerRunning() const
{
    std::vector<long> check = ReadLongs(m_root, m_atoms.net_supporting_wm_check, XA_WINDOW);
    if (check.size() != 1)
        return false;
    // A manager that died leaves the root property behind, pointing to a
    // window that no longer exists (or no longer points to itself).
    X11ErrorTrap trap(m_connection);
    std::vector<long> self = ReadLongs(::Window(check[0]), m_atoms.net_supporting_wm_check, XA_WINDOW);
    return !trap.Failed() && self.size() == 1 && self[0] == check[0];
}

FrameExtents X11Display::RequestFrameExtents(::Window window)
{
    SendToRoot(window, m_atoms.net_request_frame_extents, {});
    XFlush(m_connection);

    struct Target {
        ::Window window;
        Atom property;
    } target { window, m_atoms.net_frame_extents };
    auto is_answer = [](::Display*, XEvent* event, XPointer argument) -> Bool {
        auto* target = reinterpret_cast<Target*>(argument);
        return event->type == PropertyNotify && event->xproperty.window == target->window
            && event->xproperty.atom == target->property;
    };
    // Only the answer is taken off the queue; other events keep their order.
    auto deadline = Clock::now() + std::chrono::milliseconds(300);
    XEvent event;
    while (!XCheckIfEvent(m_connection, &event, is_answer, reinterpret_cast<XPointer>(&target))) {
        auto now = Clock::now();
        if (now >= deadline)
            break;
        pollfd connection { ConnectionNumber(m_connection), POLLIN, 0 };
        poll(&connection, 1, TimeoutMs(now, deadline));
    }
    return ReadFrameExtents(window);
}

FrameExtents X11Display::ReadFrameExtents(::Window window) const
{
    return FrameExtentsFrom(ReadLongs(window, m_atoms.net_frame_extents, XA_CARDINAL),
        { DisplayWidth(m_connection, m_screen), DisplayHeight(m_connection, m_screen) });
}

void X11Display::SetIdentity(::Window window)
{
    std::string name = m_class_name;
    XClassHint class_hint { name.data(), name.data() };
    XSetClassHint(m_connection, window, &class_hint);

    long pid = getpid();
    XChangeProperty(m_connection, window, m_atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&pid), 1);

    char host[256] {};
    if (gethostname(host, sizeof host - 1) == 0)
        XChangeProperty(m_connection, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<unsigned char*>(host), int(std::char_traits<char>::length(host)));
}

void X11Display::SetName(::Window window, std::string_view utf8)
{
    auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    XChangeProperty(
        m_connection, window, XA_WM_NAME, m_atoms.utf8_string, 8, PropModeReplace, data, int(utf8.size()));
    XChangeProperty(m_connection, window, m_atoms.net_wm_name, m_atoms.utf8_string, 8, PropModeReplace, data,
        int(utf8.size()));
}

void X11Display::SetIcon(::Window window, const IconImage& icon)
{
    if (icon.width <= 0 || icon.height <= 0 || icon.pixels.size() < size_t(icon.width) * icon.height)
        return;
    // Format 32 properties travel as arrays of long, whatever its width.
    std::vector<long> data;
    data.reserve(2 + size_t(icon.width) * icon.height);
    data.push_back(icon.width);
    data.push_back(icon.height);
    data.insert(data.end(), icon.pixels.begin(), icon.pixels.begin() + size_t(icon.width) * icon.height);
    for (::Window target : { window, m_leader })
        XChangeProperty(m_connection, target, m_atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

void X11Display::SendToRoot(::Window about, Atom message, std::array<long, 5> data)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(m_connection, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

std::vector<long> X11Display::ReadLongs(::Window window, Atom property, Atom type) const
{
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(m_connection, window, property, 0, k_max_property_longs, False, type, &actual_type,
            &actual_format, &count, &remaining, &data)
            == Success
        && data) {
        if (actual_type == type && actual_format == 32) {
            auto* longs = reinterpret_cast<long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

bool X11Display::Owns(XID resource) const
{
    return m_windows.contains(::Window(resource)) || resource == m_leader;
}

void X11Display::Register(::Window handle, X11Window* window)
{
    m_windows[handle] = window;
}

void X11Display::Unregister(::Window handle)
{
    auto found = m_windows.find(handle);
    if (found == m_windows.end())
        return;
    X11Window* window = found->second;
    m_windows.erase(found);
    std::erase_if(m_ready, [window](const Event& event) { return event.window == window; });
}

// Takes X events off the queue until one of them makes a platform event.
bool X11Display::PumpQueued()
{
    while (XPending(m_connection) > 0) {
        XEvent event;
        XNextEvent(m_connection, &event);
        if (std::optional<Event> translated = Translate(event)) {
            m_ready.push_back(*translated);
            return true;
        }
    }
    return false;
}

X11Window* X11Display::Find(::Window handle) const
{
    auto found = m_windows.find(handle);
    return found == m_windows.end() ? nullptr : found->second;
}

std::optional<Event> X11Display::Translate(XEvent& event)
{
    // A manager asking whether the program still responds gets its answer
    // whatever loop is running.
    if (event.type == ClientMessage && event.xclient.message_type == m_atoms.wm_protocols
        && Atom(event.xclient.data.l[0]) == m_atoms.net_wm_ping && event.xclient.window != m_root) {
        XEvent reply = event;
        reply.xclient.window = m_root;
        XSendEvent(m_connection, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
        return std::nullopt;
    }

    if (event.type == PropertyNotify && event.xproperty.window == m_root
        && event.xproperty.atom == m_atoms.at_spi_bus) {
        // A bus that went keeps its connection until the connection says so.
        std::string address = AccessibilityBusAddress();
        if (!address.empty() && (!m_accessibility || address != m_bus_joined))
            m_bus_to_join = address;
        return std::nullopt;
    }

    X11Window* window = Find(event.xany.window);
    if (!window)
        return std::nullopt;
    Event out;
    out.window = window;

    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        if (!window->InputEnabled())
            return std::nullopt;
        m_last_user_time = event.xkey.time;
        KeySym keysym = NoSymbol;
        char text[32];
        XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        out.kind = event.type == KeyPress ? EventKind::KeyDown : EventKind::KeyUp;
        out.key = MainBlockKey(uint32_t(keysym));
        out.modifiers = event.xkey.state & k_state_mask;
        return out;
    }
    case ButtonPress:
    case ButtonRelease:
        if (!window->InputEnabled() || event.xbutton.button < 1 || event.xbutton.button > 7)
            return std::nullopt;
        m_last_user_time = event.xbutton.time;
        out.kind = event.type == ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
        out.button = int(event.xbutton.button);
        out.position = { event.xbutton.x, event.xbutton.y };
        out.modifiers = event.xbutton.state & k_state_mask;
        return out;
    case MotionNotify:
        if (!window->InputEnabled())
            return std::nullopt;
        // Only the latest of a run of motions matters.
        while (XEventsQueued(m_connection, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(m_connection, &next);
            if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window)
                break;
            XNextEvent(m_connection, &event);
        }
        out.kind = EventKind::Motion;
        out.position = { event.xmotion.x, event.xmotion.y };
        out.modifiers = event.xmotion.state & k_state_mask;
        return out;
    case xlib::k_expose: {
        const XExposeEvent& expose = event.xexpose;
        auto area = window->AddExposure(
            { expose.x, expose.y, expose.width, expose.height }, expose.serial, expose.count == 0);
        if (!area)
            return std::nullopt;
        out.kind = EventKind::Expose;
        out.area = *area;
        return out;
    }
    case MapNotify:
        // Without a manager nobody hands out the focus; a window that comes up takes it.
        if (!WindowManagerRunning())
            XSetInputFocus(m_connection, window->Handle(), RevertToParent, CurrentTime);
        return std::nullopt;
    case ConfigureNotify:
        // Managers may first confirm the old size with a synthetic event.
        if (event.xconfigure.window != window->Handle()
            || !window->UpdateSize({ event.xconfigure.width, event.xconfigure.height }))
            return std::nullopt;
        out.kind = EventKind::Resize;
        out.size = window->ClientSize();
        return out;
    case DestroyNotify:
        if (event.xdestroywindow.window != window->Handle())
            return std::nullopt;
        window->MarkDestroyed();
        out.kind = EventKind::Destroyed;
        return out;
    case ClientMessage:
        if (event.xclient.message_type != m_atoms.wm_protocols
            || Atom(event.xclient.data.l[0]) != m_atoms.wm_delete_window)
            return std::nullopt;
        out.kind = EventKind::CloseRequest;
        return out;
    case xlib::k_focus_in:
    case xlib::k_focus_out: {
        const XFocusChangeEvent& focus = event.xfocus;
        if (focus.detail == NotifyPointer || focus.detail == NotifyInferior || focus.mode == NotifyGrab
            || focus.mode == NotifyUngrab)
            return std::nullopt;
        out.kind = event.type == xlib::k_focus_in ? EventKind::FocusIn : EventKind::FocusOut;
        return out;
    }
    default:
        return std::nullopt;
    }
}

}
