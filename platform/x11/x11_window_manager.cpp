// SPDX-License-Identifier: MIT
#include "platform/x11/x11_window_manager.h"

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_untrusted_numbers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

    // Far more than any property read here holds (a work area per desktop).
    constexpr long k_max_property_longs = 1 << 16;

    int TimeoutMs(Clock::time_point now, Clock::time_point deadline)
    {
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        return int(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
    }

}

X11WindowManager::X11WindowManager(::Display* connection, const X11Atoms& atoms, std::string class_name)
    : m_connection(connection)
    , m_atoms(atoms)
    , m_class_name(std::move(class_name))
    , m_root(DefaultRootWindow(connection))
{
    // Watched before it is read, so that no change falls between the two.
    XSelectInput(m_connection, m_root, PropertyChangeMask);
    Refresh();

    // Never mapped: it stands for the application as a whole.
    m_leader = XCreateSimpleWindow(m_connection, m_root, -100, -100, 1, 1, 0, 0, 0);
    SetIdentity(m_leader);
    XWMHints hints {};
    hints.flags = WindowGroupHint;
    hints.window_group = m_leader;
    XSetWMHints(m_connection, m_leader, &hints);
}

X11WindowManager::~X11WindowManager()
{
    XDestroyWindow(m_connection, m_leader);
}

bool X11WindowManager::Handle(const XEvent& event)
{
    // A manager asking whether the program still responds gets its answer
    // whatever loop is running.
    if (event.type == ClientMessage && event.xclient.message_type == m_atoms.wm_protocols
        && Atom(event.xclient.data.l[0]) == m_atoms.net_wm_ping && event.xclient.window != m_root) {
        XEvent reply = event;
        reply.xclient.window = m_root;
        XSendEvent(m_connection, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
        return true;
    }
    if (event.type == PropertyNotify && event.xproperty.window == m_root) {
        if (event.xproperty.atom == m_atoms.net_supporting_wm_check)
            Refresh();
        return true;
    }
    // A manager that died leaves the root property behind, pointing to a window that no
    // longer exists. The event is left to whoever else may want it.
    if (event.type == DestroyNotify && m_check != None && event.xdestroywindow.window == m_check)
        Refresh();
    return false;
}

void X11WindowManager::Refresh()
{
    std::vector<long> check = ReadLongs(m_root, m_atoms.net_supporting_wm_check, XA_WINDOW);
    ::Window candidate = check.size() == 1 ? ::Window(check[0]) : None;
    m_check = None;
    m_running = false;
    if (candidate == None)
        return;
    // The window is watched before it is asked, so that its end cannot come unnoticed
    // in between; one that is already gone (or no longer points to itself) is no manager.
    // What this connection already selects there stays selected (the root, or a window of
    // ours that a stray property names).
    X11ErrorTrap trap(m_connection);
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(m_connection, candidate, &attributes))
        return;
    XSelectInput(m_connection, candidate, attributes.your_event_mask | StructureNotifyMask);
    std::vector<long> self = ReadLongs(candidate, m_atoms.net_supporting_wm_check, XA_WINDOW);
    if (!trap.Failed() && self.size() == 1 && ::Window(self[0]) == candidate) {
        m_check = candidate;
        m_running = true;
    }
}

FrameExtents X11WindowManager::RequestFrameExtents(::Window window)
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

FrameExtents X11WindowManager::ReadFrameExtents(::Window window) const
{
    int screen = DefaultScreen(m_connection);
    return FrameExtentsFrom(ReadLongs(window, m_atoms.net_frame_extents, XA_CARDINAL),
        { DisplayWidth(m_connection, screen), DisplayHeight(m_connection, screen) });
}

std::optional<Rect> X11WindowManager::WorkArea(Size screen) const
{
    std::vector<long> area = ReadLongs(m_root, m_atoms.net_workarea, XA_CARDINAL);
    std::vector<long> current = ReadLongs(m_root, m_atoms.net_current_desktop, XA_CARDINAL);
    long desktop = current.empty() ? 0 : current[0];
    size_t desktops = area.size() / 4;
    if (desktop < 0 || size_t(desktop) >= desktops)
        desktop = 0;
    if (desktops == 0)
        return std::nullopt;
    const long* r = &area[size_t(desktop) * 4];
    bool sane = r[2] > 0 && r[3] > 0 && r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= screen.width
        && r[1] + r[3] <= screen.height;
    if (!sane)
        return std::nullopt;
    return Rect { int(r[0]), int(r[1]), int(r[2]), int(r[3]) };
}

void X11WindowManager::SetIdentity(::Window window)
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

void X11WindowManager::SetName(::Window window, std::string_view utf8)
{
    auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    XChangeProperty(
        m_connection, window, XA_WM_NAME, m_atoms.utf8_string, 8, PropModeReplace, data, int(utf8.size()));
    XChangeProperty(m_connection, window, m_atoms.net_wm_name, m_atoms.utf8_string, 8, PropModeReplace, data,
        int(utf8.size()));
}

void X11WindowManager::SetIcon(::Window window, const IconImage& icon)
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

void X11WindowManager::SendToRoot(::Window about, Atom message, std::array<long, 5> data)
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

std::vector<long> X11WindowManager::ReadLongs(::Window window, Atom property, Atom type) const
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

}
