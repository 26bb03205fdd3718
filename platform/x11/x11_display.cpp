// SPDX-License-Identifier: MIT
#include "platform/x11/x11_display.h"

#include "platform/monitor_area.h"
#include "platform/x11/x11_monitors.h"

#include "platform/x11/x11_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <poll.h>
#include <string>

namespace platform {

namespace {

    // With Num Lock off the keypad's arrows and paging keys work as the main block's do.
    KeySym MainBlockKey(KeySym keysym)
    {
        switch (keysym) {
        case XK_KP_Left:
            return XK_Left;
        case XK_KP_Up:
            return XK_Up;
        case XK_KP_Right:
            return XK_Right;
        case XK_KP_Down:
            return XK_Down;
        case XK_KP_Prior:
            return XK_Prior;
        case XK_KP_Next:
            return XK_Next;
        case XK_KP_Home:
            return XK_Home;
        case XK_KP_End:
            return XK_End;
        default:
            return keysym;
        }
    }

    int ReadDpi(::Display* connection)
    {
        constexpr int k_default = 96;
        const char* resources = XResourceManagerString(connection);
        if (!resources)
            return k_default;
        XrmInitialize();
        XrmDatabase database = XrmGetStringDatabase(resources);
        int dpi = k_default;
        char* type = nullptr;
        XrmValue value {};
        if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
            double parsed = std::strtod(value.addr, nullptr);
            if (parsed >= 1)
                dpi = int(std::lround(parsed));
        }
        XrmDestroyDatabase(database);
        return dpi;
    }

    // Modifier and pointer button bits; the keyboard group bits above them
    // would only confuse comparisons with platform::Modifier.
    constexpr unsigned int k_state_mask = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask
        | Mod4Mask | Mod5Mask | Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

    int TimeoutMs(Clock::time_point now, Clock::time_point deadline)
    {
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        return int(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
    }

}

X11Display::X11Display(
    ::Display* connection, std::string class_name, std::span<const uint32_t> interface_colours)
    : m_connection(connection)
    , m_screen(DefaultScreen(connection))
    , m_root(RootWindow(connection, m_screen))
    , m_atoms(InternAtoms(connection))
    , m_dpi(ReadDpi(connection))
    , m_shm(XShmQueryExtension(connection) ? X11ShmPolicy::Offer::Offered : X11ShmPolicy::Offer::NotOffered)
{
    Visual* visual = DefaultVisual(m_connection, m_screen);
    int bits = BitsPerPixel(m_connection, DefaultDepth(m_connection, m_screen));
    auto order = (bits == 1 ? BitmapBitOrder(m_connection) : ImageByteOrder(m_connection)) == MSBFirst
        ? X11PixelFormat::ByteOrder::MostSignificantFirst
        : X11PixelFormat::ByteOrder::LeastSignificantFirst;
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

    m_manager = std::make_unique<X11WindowManager>(m_connection, m_atoms, std::move(class_name));
    XFlush(m_connection);
}

X11Display::~X11Display()
{
    if (OnClose)
        OnClose();
    m_manager.reset();
    m_colormap.reset();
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
    std::optional<Rect> work_area = m_manager->WorkArea({ screen.width, screen.height });
    std::vector<Rect> monitors = ReadMonitors(m_connection, m_root);
    return MonitorWorkArea(monitors, work_area, screen, screen_point);
}

void X11Display::SetApplicationTitle(std::string_view utf8)
{
    m_manager->SetName(m_manager->Leader(), utf8);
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
        pollfd connection { ConnectionNumber(m_connection), POLLIN, 0 };
        // Whatever woke it (data, a hang-up, EINTR), the next round finds out.
        poll(&connection, 1, timeout);
    }
}

bool X11Display::Owns(XID resource) const
{
    return m_windows.contains(::Window(resource)) || resource == m_manager->Leader();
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
    if (m_manager->Handle(event))
        return std::nullopt;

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
        out.key = uint32_t(MainBlockKey(keysym));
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
        // Put back from the window's own buffer: nothing for the program to do.
        const XExposeEvent& expose = event.xexpose;
        window->Expose({ expose.x, expose.y, expose.width, expose.height }, expose.serial, expose.count == 0);
        return std::nullopt;
    }
    case MapNotify:
        window->Mapped();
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
