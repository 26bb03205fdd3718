// SPDX-License-Identifier: MIT
#include "platform/x11/x11_display.h"

#include "platform/fast_paths.h"
#include "platform/keys.h"
#include "platform/monitor_area.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_untrusted_numbers.h"
#include "platform/x11/x11_window.h"

#include <algorithm>
#include <climits>
#include <poll.h>
#include <string>
#include <utility>

namespace platform {

namespace {

    // Reads Xft.dpi from the resource string the server holds; a server without one gives
    // k_default_dpi, and a missing entry passes null to DpiFromResource.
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
        // value.addr points into the database, so the database is destroyed only after
        // DpiFromResource has read it.
        XrmDestroyDatabase(database);
        return dpi;
    }

    // Modifier and pointer button bits; the keyboard group bits above them
    // would only confuse comparisons with platform::Modifier.
    constexpr unsigned int k_state_mask = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask
        | Mod4Mask | Mod5Mask | Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

    // Builds the AT-SPI record of a key event from the same XLookupString result the platform
    // event uses.
    AtspiKeyStroke KeyStroke(const XKeyEvent& key, KeySym keysym, const char* text, int length)
    {
        AtspiKeyStroke stroke;
        stroke.kind = key.type == KeyPress ? AtspiKeyStroke::Kind::Pressed : AtspiKeyStroke::Kind::Released;
        stroke.keysym = uint32_t(keysym);
        stroke.keycode = key.keycode;
        stroke.modifiers = key.state & k_state_mask;
        stroke.time = uint32_t(key.time);
        // XLookupString gives Latin-1, which clients are told as UTF-8.
        for (int i = 0; i < length; ++i) {
            // Two-byte UTF-8 for bytes of 0x80 and above: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
            // 0x29 = 0xA9.
            auto c = uint8_t(text[i]);
            if (c >= 0x80) {
                stroke.text += char(0xC0 | (c >> 6));
                c = uint8_t(0x80 | (c & 0x3F));
            }
            stroke.text += char(c);
        }
        // XKeysymToString gives null for a keysym without a name; keysym_name then stays empty.
        if (const char* name = XKeysymToString(keysym))
            stroke.keysym_name = name;
        return stroke;
    }

    // Rounds up so poll does not wake just before the deadline and go round again: 0.3 ms left
    // gives 1. A deadline already past gives 0, and far deadlines are clamped to INT_MAX.
    int TimeoutMs(Clock::time_point now, Clock::time_point deadline)
    {
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        return int(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
    }

}

// Members start in their order in the header; m_ready comes before m_bus, so the deque the bus's
// event callback fills exists before the bus does.
X11Display::X11Display(::Display* connection, std::string class_name,
    std::span<const uint32_t> interface_colours, X11PointerEvents pointer)
    : m_connection(connection)
    , m_screen(DefaultScreen(connection))
    , m_root(RootWindow(connection, m_screen))
    , m_atoms(InternAtoms(connection))
    , m_dpi(ReadDpi(connection))
    , m_shm(k_fast_paths && XShmQueryExtension(connection) ? X11ShmPolicy::Offer::Offered
                                                           : X11ShmPolicy::Offer::NotOffered)
    , m_bus([this](const Event& event) { m_ready.push_back(event); },
          [this](std::string_view line) {
              // Checked on every call because ReportFault may be assigned after construction.
              if (ReportFault)
                  ReportFault(line);
          })
{
    Visual* visual = DefaultVisual(m_connection, m_screen);
    int bits = BitsPerPixel(m_connection, DefaultDepth(m_connection, m_screen));
    // A 1-bit screen's layout follows the bitmap bit order; deeper screens follow the image byte
    // order.
    auto order = (bits == 1 ? BitmapBitOrder(m_connection) : ImageByteOrder(m_connection)) == MSBFirst
        ? X11PixelFormat::ByteOrder::MostSignificantFirst
        : X11PixelFormat::ByteOrder::LeastSignificantFirst;
    // A DirectColor visual needs its own ramp colour map, but like TrueColor it is drawn through
    // its channel masks.
    if (visual->c_class == DirectColor)
        m_ramps = std::make_unique<X11RampColormap>(m_connection, m_screen);
    if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
        m_format.emplace(X11PixelFormat::Channels { uint32_t(visual->red_mask), uint32_t(visual->green_mask),
                             uint32_t(visual->blue_mask) },
            bits, order);
    } else {
        // Other visual classes draw through palette cells, which the X11Colormap allocates and
        // keeps until the display goes.
        m_colormap = std::make_unique<X11Colormap>(m_connection, m_screen, interface_colours);
        m_format.emplace(m_colormap->Palette(), bits, order);
    }

    // A held key then gives press, press, ..., release instead of pairs.
    Bool detectable = False;
    // The return value and `detectable` are ignored, so on a server without this feature held keys
    // keep giving release/press pairs.
    XkbSetDetectableAutoRepeat(m_connection, True, &detectable);

    m_manager = std::make_unique<X11WindowManager>(m_connection, m_atoms, std::move(class_name));
    // m_xinput stays null under Core, and also when X11XInput::Open finds nothing; every use
    // checks it.
    if (pointer == X11PointerEvents::XInputWhereOffered)
        m_xinput = X11XInput::Open(m_connection, m_root);
    // An accessibility bus that starts later, or again, says so on the root window, whose
    // property changes the manager's conversation already selects.
    m_bus.SetAddress(AccessibilityBusAddress());
    // A manager installs the map of the window that has the focus; without one nobody would.
    if (m_ramps && !m_manager->Running())
        XInstallColormap(m_connection, m_ramps->Map());
    // Pushes the setup requests to the server before the first wait.
    XFlush(m_connection);
}

// OnClose runs while everything still works. The manager and colour maps are released before
// XCloseDisplay; the X11Colormap destructor, for one, returns its cells through the connection.
X11Display::~X11Display()
{
    if (OnClose)
        OnClose();
    m_manager.reset();
    m_colormap.reset();
    m_ramps.reset();
    XCloseDisplay(m_connection);
}

// When several formats share the depth, the last one listed wins; no match leaves 0.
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
    // The manager's work area, the monitor list and the whole screen are combined by
    // MonitorWorkArea for the monitor holding screen_point.
    std::optional<Rect> work_area = m_manager->WorkArea({ screen.width, screen.height });
    std::vector<Rect> monitors = ReadMonitors(m_connection, m_root);
    return MonitorWorkArea(monitors, work_area, screen, screen_point);
}

void X11Display::SetApplicationTitle(std::string_view utf8)
{
    m_application_title = utf8;
    m_bus.SetApplicationName(m_application_title);
    // The title goes on the manager's leader window as well as the accessibility bus.
    m_manager->SetName(m_manager->Leader(), utf8);
    XFlush(m_connection);
}

std::unique_ptr<Window> X11Display::CreateWindow(const WindowOptions& options)
{
    return std::make_unique<X11Window>(*this, options);
}

// May take events off the X queue, but stops at the first one that makes a platform event.
bool X11Display::Pending()
{
    return !m_ready.empty() || PumpQueued();
}

// Returns nullopt only once the deadline has passed with nothing queued; an event that is ready is
// still delivered at or after the deadline. The flush sends buffered requests, such as paints,
// before blocking.
std::optional<Event> X11Display::NextEvent(std::optional<Clock::time_point> deadline)
{
    for (;;) {
        if (!m_ready.empty() || PumpQueued()) {
            Event event = m_ready.front();
            m_ready.pop_front();
            return event;
        }
        if (deadline && Clock::now() >= *deadline)
            return std::nullopt;
        XFlush(m_connection);
        Wait(deadline);
    }
}

// A bus change queues AccessibilityChanged, so Wait returns at once instead of blocking while an
// event is ready.
void X11Display::Wait(std::optional<Clock::time_point> deadline)
{
    // What came on the bus while the program worked is answered before waiting.
    if (ServiceAccessibilityBus())
        return;
    std::optional<Clock::time_point> wake = deadline;
    // Wakes earlier when the bus has its own deadline before the caller's.
    if (auto due = m_bus.Deadline(); due && (!wake || *due < *wake))
        wake = due;
    pollfd fds[2] = { { ConnectionNumber(m_connection), POLLIN, 0 }, m_bus.Poll() };
    // Whatever woke it (data, a hang-up, EINTR), the next round finds out.
    poll(fds, 2, wake ? TimeoutMs(Clock::now(), *wake) : -1);
    // The result is ignored here; an event this queues is found by NextEvent's next round.
    ServiceAccessibilityBus();
}

// When the bus was joined or left, every registered window serves its tree again, then one
// AccessibilityChanged event is queued.
bool X11Display::ServiceAccessibilityBus()
{
    if (m_bus.Service(Clock::now()) == AtspiBus::Change::Unchanged)
        return false;
    for (const auto& [handle, window] : m_windows)
        window->ServeAccessibleTree();
    m_ready.push_back({ .kind = EventKind::AccessibilityChanged });
    return true;
}

std::string X11Display::AccessibilityBusAddress() const
{
    // A non-empty environment address takes precedence over the root window's property.
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address)
        return address;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string address;
    // Asks for up to 1024 32-bit units (4096 bytes) of any type; only 8-bit data is taken as the
    // address, so other formats give an empty string.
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

bool X11Display::Owns(XID resource) const
{
    // The manager's leader window counts as owned even though it is not in m_windows.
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
    // Drops queued events for the window so none of them keeps its pointer after unregistering.
    std::erase_if(m_ready, [window](const Event& event) { return event.window == window; });
}

// Takes X events off the queue until one of them makes a platform event.
bool X11Display::PumpQueued()
{
    // Returns after the first event that translates and leaves the rest on the X queue; events
    // that translate to nothing are consumed and dropped.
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

std::optional<Event> X11Display::TranslatePointer(XEvent& event)
{
    // Events with no registered window or no translation, and events for windows with input
    // disabled, are dropped.
    X11XInput::Translated translated = m_xinput->Translate(event);
    X11Window* window = Find(translated.window);
    if (!window || !translated.event || !window->InputEnabled())
        return std::nullopt;
    Event out = *translated.event;
    out.window = window;
    if (out.kind == EventKind::ButtonDown || out.kind == EventKind::ButtonUp)
        m_last_user_time = translated.time;
    // Only the latest of a run of motions in one window matters; a scroll or
    // another window's motion ends the run, after this one.
    while (out.kind == EventKind::Motion && m_xinput->NextIsMotion()) {
        XEvent next;
        XNextEvent(m_connection, &next);
        X11XInput::Translated following = m_xinput->Translate(next);
        X11Window* next_window = Find(following.window);
        // An unusable event inside a run is consumed and skipped without ending the run.
        if (!next_window || !following.event || !next_window->InputEnabled())
            continue;
        following.event->window = next_window;
        if (following.event->kind == EventKind::ButtonDown || following.event->kind == EventKind::ButtonUp)
            m_last_user_time = following.time;
        if (next_window != window || following.event->kind != EventKind::Motion) {
            // Queues the held motion first and returns the new event, which PumpQueued then
            // appends, so the two keep their server order.
            m_ready.push_back(out);
            return following.event;
        }
        out = *following.event;
    }
    return out;
}

std::optional<Event> X11Display::Translate(XEvent& event)
{
    // A change of the bus property on the root window re-reads the address; the event reaches no
    // window.
    if (event.type == PropertyNotify && event.xproperty.window == m_root
        && event.xproperty.atom == m_atoms.at_spi_bus) {
        // A bus that went keeps its connection until the connection says so.
        m_bus.SetAddress(AccessibilityBusAddress());
        return std::nullopt;
    }
    // XInput events go to TranslatePointer before the window manager or the core-event switch sees
    // them.
    if (m_xinput && m_xinput->Owns(event))
        return TranslatePointer(event);
    // Events the manager answers for itself go no further.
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
        // XLookupString writes `length` bytes of text into the 32-byte buffer and sets keysym; the
        // text is used only for the AT-SPI record.
        int length = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        out.kind = event.type == KeyPress ? EventKind::KeyDown : EventKind::KeyUp;
        out.key = MainBlockKey(uint32_t(keysym));
        out.modifiers = event.xkey.state & k_state_mask;
        // Returns whatever m_bus.OfferKey gives back, which may be empty.
        return m_bus.OfferKey(out, KeyStroke(event.xkey, keysym, text, length), Clock::now());
    }
    case ButtonPress:
    case ButtonRelease:
        // Only core buttons 1 to 7 are passed on; the core protocol reports wheel notches as
        // buttons 4 to 7.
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
        // A count of 0 marks the last rectangle of an expose series.
        window->Expose({ expose.x, expose.y, expose.width, expose.height }, expose.serial, expose.count == 0);
        return std::nullopt;
    }
    case MapNotify:
        window->Mapped();
        return std::nullopt;
    case ConfigureNotify:
        // Skips notifications about another window that arrive through this window.
        if (event.xconfigure.window != window->Handle())
            return std::nullopt;
        // Managers may first confirm the old size with a synthetic event.
        switch (window->UpdateGeometry({ event.xconfigure.width, event.xconfigure.height })) {
        case X11Window::Change::Nothing:
            return std::nullopt;
        case X11Window::Change::Size:
            out.kind = EventKind::Resize;
            out.size = window->ClientSize();
            return out;
        case X11Window::Change::BufferedPart:
            // What comes into view was never painted.
            out.kind = EventKind::BufferLost;
            return out;
        }
        return std::nullopt;
    case DestroyNotify:
        if (event.xdestroywindow.window != window->Handle())
            return std::nullopt;
        window->MarkDestroyed();
        out.kind = EventKind::Destroyed;
        return out;
    case ClientMessage:
        // Only WM_DELETE_WINDOW becomes an event; other protocol messages are dropped here.
        if (event.xclient.message_type != m_atoms.wm_protocols
            || Atom(event.xclient.data.l[0]) != m_atoms.wm_delete_window)
            return std::nullopt;
        out.kind = EventKind::CloseRequest;
        return out;
    case xlib::k_focus_in:
    case xlib::k_focus_out: {
        const XFocusChangeEvent& focus = event.xfocus;
        // Focus changes about the pointer or an inferior window, and changes caused by grabs or
        // ungrabs, are not reported.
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
