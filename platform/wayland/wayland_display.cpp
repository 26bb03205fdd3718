// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_display.h"

#include "platform/keys.h"
#include "platform/monitor_area.h"
#include "platform/wayland/libdecor_library.h"
#include "platform/wayland/wayland_window.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

    // The newest version of each interface this client speaks.
    constexpr uint32_t k_compositor_version = 4;
    constexpr uint32_t k_wm_base_version = 2;
    constexpr uint32_t k_seat_version = 8;
    constexpr uint32_t k_output_version = 2;

    // libdecor's context carries no user data: its errors go to the display that made it.
    WaylandDisplay* g_decorated_display = nullptr;

    // How long the compositor has for its first answers (the globals, what the outputs and
    // the seat say, libdecor's). A live one answers in milliseconds even on a loaded machine;
    // one that accepts the connection and never answers (stopped, or not a compositor at all)
    // would otherwise keep the program from its window, or from X, for good.
    constexpr auto k_start_up_patience = std::chrono::seconds(5);

    // The screen taken where no output says its size.
    constexpr Size k_assumed_screen { 1920, 1080 };

    // Pointer button bits, as X puts them beside the modifiers.
    constexpr uint32_t k_button_masks[] = { 1u << 8, 1u << 9, 1u << 10 };

    // Binds at the lower of the compositor's version and the client's, so an older compositor is
    // asked for no requests it lacks, and a newer one sends no events this client does not handle.
    template<typename T>
    T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted)
    {
        return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
    }

    int TimeoutMs(Clock::time_point now, std::optional<Clock::time_point> deadline)
    {
        // No deadline gives -1, which poll takes as waiting for good.
        if (!deadline)
            return -1;
        // Rounding up keeps a wait of 0.3 ms at 1 ms rather than 0, which would return at once and
        // spin. A deadline already past clamps to 0, and one too far off clamps to INT_MAX.
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
        return int(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
    }

    int EvdevToButton(uint32_t code)
    {
        switch (code) {
        case BTN_LEFT:
            return Button::Left;
        case BTN_MIDDLE:
            return Button::Middle;
        case BTN_RIGHT:
            return Button::Right;
        default:
            // Side and other extra buttons give 0, which PointerButton drops.
            return 0;
        }
    }

}

WaylandDisplay::WaylandDisplay(wl_display* connection, std::string_view socket_name, std::string app_id,
    std::function<void(std::string_view)> report_fault)
    : m_connection(connection)
    , m_app_id(std::move(app_id))
    , m_report_fault(std::move(report_fault))
    , m_xkb(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
    , m_bus([this](const Event& event) { m_ready.push_back(event); },
          [this](std::string_view line) { Report(line); })
{
    m_registry = wl_display_get_registry(m_connection);
    static const wl_registry_listener k_listener { .global = Global, .global_remove = GlobalRemove };
    wl_registry_add_listener(m_registry, &k_listener, this);
    // The globals, then what the outputs and the seat say of themselves once bound.
    m_start_up_deadline = Clock::now() + k_start_up_patience;
    m_socket_name = socket_name;
    // The first round trip brings the globals, and the second brings what the objects bound during
    // the first say: output geometry, mode and scale, and seat capabilities. Both share the one
    // deadline, so together they have 5 s. A failing trip has already set m_failure.
    if (!StartUpRoundTrip() || !StartUpRoundTrip())
        return;
    if (!m_globals.compositor || !m_globals.shm || !m_globals.wm_base) {
        m_failure = "the Wayland compositor offers no wl_compositor, wl_shm or xdg_wm_base";
        return;
    }
    if (!m_xkb) {
        m_failure = "cannot set up xkbcommon";
        return;
    }
    // libdecor is started only where the compositor offers no decoration manager of its own.
    if (!m_globals.decoration_manager && !StartClientDecorations())
        return;
    m_cursor = std::make_unique<WaylandCursor>(m_globals.compositor, m_globals.shm);
    // The starting scale is the largest whole scale any output reported, and never below 1.
    int scale = 1;
    for (const Output& output : m_outputs)
        scale = std::max(scale, output.scale);
    m_scale = WaylandScale::Integer(scale);
}

WaylandDisplay::~WaylandDisplay()
{
    // The session watch and the cursor go first, while the connection they use is still up.
    // Objects are destroyed before the globals they came from, and the connection is closed last.
    m_session_watch.reset();
    m_cursor.reset();
    if (m_decorations.context)
        m_decorations.library->libdecor_unref(m_decorations.context);
    // Clearing the global keeps libdecor's error callback from reaching a display that is gone.
    if (g_decorated_display == this)
        g_decorated_display = nullptr;
    if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_key_state)
        xkb_state_unref(m_key_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_xkb)
        xkb_context_unref(m_xkb);
    for (const Output& output : m_outputs)
        wl_output_destroy(output.handle);
    if (m_globals.activation)
        xdg_activation_v1_destroy(m_globals.activation);
    if (m_globals.fractional_scale_manager)
        wp_fractional_scale_manager_v1_destroy(m_globals.fractional_scale_manager);
    if (m_globals.viewporter)
        wp_viewporter_destroy(m_globals.viewporter);
    if (m_globals.decoration_manager)
        zxdg_decoration_manager_v1_destroy(m_globals.decoration_manager);
    if (m_globals.seat)
        wl_seat_destroy(m_globals.seat);
    if (m_globals.wm_base)
        xdg_wm_base_destroy(m_globals.wm_base);
    if (m_globals.shm)
        wl_shm_destroy(m_globals.shm);
    if (m_globals.compositor)
        wl_compositor_destroy(m_globals.compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_connection);
}

bool WaylandDisplay::StartClientDecorations()
{
    std::string failure;
    m_decorations.library = LibdecorLibrary::Get(failure);
    if (!m_decorations.library) {
        m_failure = "the Wayland compositor draws no window frames, and " + failure;
        return false;
    }
    // The table is static because libdecor keeps its address; only the error callback is filled
    // in.
    static libdecor_interface s_interface {
        .error =
            [](libdecor*, libdecor_error, const char* message) {
                if (g_decorated_display && g_decorated_display->m_report_fault)
                    g_decorated_display->m_report_fault(
                        std::string("libdecor: ") + (message ? message : "error"));
            },
        .reserved0 = nullptr,
        .reserved1 = nullptr,
        .reserved2 = nullptr,
        .reserved3 = nullptr,
        .reserved4 = nullptr,
        .reserved5 = nullptr,
        .reserved6 = nullptr,
        .reserved7 = nullptr,
        .reserved8 = nullptr,
        .reserved9 = nullptr,
    };
    // The global is set before libdecor_new, so errors raised while libdecor starts already reach
    // this display.
    g_decorated_display = this;
    m_decorations.context = m_decorations.library->libdecor_new(m_connection, &s_interface);
    // libdecor binds its globals and loads its plugin on an answer of the compositor's:
    // a frame made before that would wait for it.
    if (!m_decorations.context) {
        m_failure = "the Wayland compositor draws no window frames, and libdecor cannot start";
        return false;
    }
    // Only after this round trip can PluginLoaded tell whether a plugin was found.
    if (!StartUpRoundTrip())
        return false;
    // As where libdecor cannot be loaded: a window nobody can move or close by its frame is
    // no use, and X, where it is named, gives it a frame.
    if (!LibdecorLibrary::PluginLoaded()) {
        m_failure = "the Wayland compositor draws no window frames, and libdecor has no plugin to draw them";
        return false;
    }
    return true;
}

bool WaylandDisplay::StartUpRoundTrip()
{
    // The done callback writes through the pointer to this local bool.
    bool answered = false;
    wl_callback* callback = wl_display_sync(m_connection);
    static const wl_callback_listener k_listener {
        .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
    };
    wl_callback_add_listener(callback, &k_listener, &answered);
    // Each ReadSocket waits no longer than the deadline, so the loop ends at the deadline even
    // when the compositor stays silent.
    while (!answered && Clock::now() < m_start_up_deadline) {
        if (!ReadSocket(m_start_up_deadline)) {
            m_failure = ConnectionFault();
            break;
        }
    }
    // The callback is destroyed before returning so that a late done cannot write to answered once
    // this frame is gone.
    wl_callback_destroy(callback);
    // A plain timeout, with no fault on the connection, gets its own message naming the socket.
    if (!answered && m_failure.empty()) {
        m_failure = "the Wayland display \"" + m_socket_name + "\" did not answer within "
            + std::to_string(k_start_up_patience.count()) + " s";
    }
    return answered;
}

std::string WaylandDisplay::ConnectionFault() const
{
    int error = wl_display_get_error(m_connection);
    // EPROTO means the compositor sent a protocol error, which names the code, the interface and
    // the object id; any other error is described by strerror, and none by the bare message.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        uint32_t code = wl_display_get_protocol_error(m_connection, &interface, &id);
        return "Wayland protocol error " + std::to_string(code) + " on " + (interface ? interface->name : "?")
            + "@" + std::to_string(id);
    }
    return std::string("lost the connection to the Wayland compositor") + (error ? ": " : "")
        + (error ? std::strerror(error) : "");
}

Rect WaylandDisplay::MonitorArea(Point screen_point) const
{
    std::vector<Rect> monitors;
    Rect screen {};
    // Outputs with no current mode yet have an empty area and are skipped.
    for (const Output& output : m_outputs) {
        if (output.area.IsEmpty())
            continue;
        // The output's position is kept as the geometry event gave it, while its mode size is
        // divided by the output's scale; both are then converted to device pixels at m_scale.
        Rect device { m_scale.ToDevice(output.area.x), m_scale.ToDevice(output.area.y),
            m_scale.ToDevice(output.area.width / output.scale),
            m_scale.ToDevice(output.area.height / output.scale) };
        monitors.push_back(device);
        // The screen runs from the origin to the furthest right and bottom edge of any output.
        screen.width = std::max(screen.width, device.Right());
        screen.height = std::max(screen.height, device.Bottom());
    }
    // With no sized output the assumed 1920 by 1080 is taken, converted at m_scale like the
    // outputs.
    if (screen.IsEmpty())
        screen
            = { 0, 0, m_scale.ToDevice(k_assumed_screen.width), m_scale.ToDevice(k_assumed_screen.height) };
    return MonitorWorkArea(monitors, std::nullopt, screen, screen_point);
}

Size WaylandDisplay::LogicalScreen() const
{
    Size screen {};
    for (const Output& output : m_outputs) {
        if (output.area.IsEmpty())
            continue;
        // Edges are summed in 64 bits and clamped to 0 to k_coordinate_limit, so values the
        // compositor sends cannot overflow an int.
        auto edge = [](int origin, int side) {
            return int(std::clamp<int64_t>(int64_t(origin) + side, 0, k_coordinate_limit));
        };
        screen.width = std::max(screen.width, edge(output.area.x, output.area.width / output.scale));
        screen.height = std::max(screen.height, edge(output.area.y, output.area.height / output.scale));
    }
    // If no output adds width or height, 1920 by 1080 is returned in logical units.
    return screen.width == 0 || screen.height == 0 ? k_assumed_screen : screen;
}

void WaylandDisplay::MainWindowScaled(WaylandWindow& window, WaylandScale scale)
{
    m_scale = scale;
    // The cursor is shown again at the new whole scale only when the pointer is over this window.
    if (m_pointer_focus == &window && m_pointer)
        m_cursor->Show(m_pointer, m_pointer_serial, scale.WholeScale());
}

int WaylandDisplay::OutputScale(wl_output* output) const
{
    auto found = std::ranges::find(m_outputs, output, &Output::handle);
    // An output not in the list gives 0 rather than a scale.
    return found == m_outputs.end() ? 0 : found->scale;
}

std::unique_ptr<Window> WaylandDisplay::CreateWindow(const WindowOptions& options)
{
    return std::make_unique<WaylandWindow>(*this, options);
}

void WaylandDisplay::Unregister(wl_surface* surface, WaylandWindow* window)
{
    m_windows.erase(surface);
    // Queued events for the window are dropped so that none points at a window that is gone; each
    // focus pointer that names it is cleared as well, and the key repeat stops with the keyboard
    // focus.
    std::erase_if(m_ready, [window](const Event& event) { return event.window == window; });
    if (m_keyboard_focus == window) {
        m_keyboard_focus = nullptr;
        m_repeat.Stop();
    }
    if (m_pointer_focus == window)
        m_pointer_focus = nullptr;
    if (m_last_activated == window)
        m_last_activated = nullptr;
}

WaylandWindow* WaylandDisplay::Find(wl_surface* surface) const
{
    auto found = m_windows.find(surface);
    return found == m_windows.end() ? nullptr : found->second;
}

bool WaylandDisplay::Pending()
{
    if (!m_ready.empty())
        return true;
    // A deadline of now makes poll return at once, so Pending never blocks.
    ReadSocket(Clock::now());
    DeliverRepeats();
    return !m_ready.empty();
}

std::optional<Event> WaylandDisplay::NextEvent(std::optional<Clock::time_point> deadline)
{
    for (;;) {
        if (!m_ready.empty()) {
            Event event = m_ready.front();
            m_ready.pop_front();
            return event;
        }
        auto now = Clock::now();
        if (deadline && now >= *deadline)
            return std::nullopt;
        // The wait ends at the earlier of the caller's deadline and the next key repeat.
        std::optional<Clock::time_point> wake = deadline;
        if (auto repeat = m_repeat.Deadline(); repeat && (!wake || *repeat < *wake))
            wake = repeat;
        if (!ReadSocket(wake)) {
            if (m_report_fault)
                m_report_fault(ConnectionFault());
            // As with a lost X server: the connection's state is unusable, destructors would run into it.
            _exit(1);
        }
        // What the compositor sent is read before a due repeat is made: a release read
        // now stops it, and a repeat never keeps the compositor's events waiting.
        DeliverRepeats();
    }
}

// The prepare_read protocol: events already read are dispatched first, then the
// socket is read only when it has something, so the wait keeps its deadline.
bool WaylandDisplay::ReadSocket(std::optional<Clock::time_point> deadline)
{
    // The accessibility bus is first looked for here, at the read after the first frame was
    // committed.
    if (m_bus_search == BusSearch::Due)
        LookForAccessibilityBus();
    ServiceBuses();
    // prepare_read fails while events already read wait in the queue; they are dispatched until it
    // succeeds.
    while (wl_display_prepare_read(m_connection) != 0) {
        if (wl_display_dispatch_pending(m_connection) < 0)
            return false;
    }
    // A full socket leaves the rest for the next round; only a dead one matters.
    if (wl_display_flush(m_connection) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_connection);
        return false;
    }
    // A descriptor of -1 is ignored by poll, so a missing session watch needs no special case.
    pollfd fds[3] = { { wl_display_get_fd(m_connection), POLLIN, 0 }, m_bus.Poll(),
        m_session_watch ? m_session_watch->Poll() : pollfd { -1, 0, 0 } };
    // A bus deadline that comes earlier shortens the wait.
    if (auto due = BusDeadline(); due && (!deadline || *due < *deadline))
        deadline = due;
    int ready = poll(fds, 3, TimeoutMs(Clock::now(), deadline));
    // A hang-up or error also goes to read_events, so that the failure is seen and returned.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (wl_display_read_events(m_connection) < 0)
            return false;
    } else {
        // Each successful prepare_read is matched by a read or a cancel, as the protocol requires.
        wl_display_cancel_read(m_connection);
    }
    // The buses are serviced again after the wait, since the poll may have woken for them.
    ServiceBuses();
    return wl_display_dispatch_pending(m_connection) >= 0;
}

void WaylandDisplay::FrameCommitted()
{
    // Only the wait from AfterFirstFrame moves forward, so later frames change nothing.
    if (m_bus_search == BusSearch::AfterFirstFrame)
        m_bus_search = BusSearch::Due;
}

void WaylandDisplay::LookForAccessibilityBus()
{
    // The search is marked done first, so it runs once even when it fails.
    m_bus_search = BusSearch::Done;
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) {
        m_bus.SetAddress(address);
        return;
    }
    // No root window holds the address: the session bus's launcher is asked, and watched.
    std::string failure;
    // A watch that cannot open leaves the address unknown and only reports why.
    m_session_watch = AtspiSessionWatch::Open(Clock::now(), failure);
    if (!m_session_watch)
        Report(failure);
}

void WaylandDisplay::ServiceBuses()
{
    auto now = Clock::now();
    if (m_session_watch) {
        // A bus that went keeps its connection until the connection says so.
        if (std::optional<std::string> address = m_session_watch->Service(now))
            m_bus.SetAddress(*address);
        // A watch whose connection is lost is reported and dropped, and the bus keeps the last
        // address it was given.
        if (!m_session_watch->Connected()) {
            Report(m_session_watch->Failure());
            m_session_watch.reset();
        }
    }
    // On any change each window serves its accessible tree again and one AccessibilityChanged
    // event is queued.
    if (m_bus.Service(now) == AtspiBus::Change::Unchanged)
        return;
    for (const auto& [surface, window] : m_windows)
        window->ServeAccessibleTree();
    m_ready.push_back({ .kind = EventKind::AccessibilityChanged });
}

std::optional<Clock::time_point> WaylandDisplay::BusDeadline() const
{
    std::optional<Clock::time_point> deadline = m_bus.Deadline();
    // The earlier of the bus's deadline and the watch's is taken; either may be absent.
    if (std::optional<Clock::time_point> watch = m_session_watch ? m_session_watch->Deadline() : std::nullopt;
        watch && (!deadline || *watch < *deadline))
        deadline = watch;
    return deadline;
}

void WaylandDisplay::Report(std::string_view failure) const
{
    if (!failure.empty() && m_report_fault)
        m_report_fault(failure);
}

void WaylandDisplay::DeliverRepeats()
{
    // At most one repeat is made for each call.
    if (std::optional<uint32_t> scancode = m_repeat.Due(Clock::now()))
        QueueKey(EventKind::KeyDown, *scancode);
}

void WaylandDisplay::Global(
    void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<WaylandDisplay*>(data);
    WaylandGlobals& g = self->m_globals;
    std::string_view which(interface);
    if (which == wl_compositor_interface.name) {
        g.compositor
            = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, k_compositor_version);
    } else if (which == wl_shm_interface.name) {
        g.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (which == xdg_wm_base_interface.name) {
        g.wm_base = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, k_wm_base_version);
        // The compositor pings to tell whether the client still answers; each ping is answered at
        // once from inside dispatch.
        static const xdg_wm_base_listener k_listener {
            .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
        };
        xdg_wm_base_add_listener(g.wm_base, &k_listener, self);
    } else if (which == wl_seat_interface.name && !g.seat) {
        g.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, k_seat_version);
        // The version actually bound is kept, since the axis events the pointer sends depend on
        // it.
        g.seat_version = std::min(version, k_seat_version);
        static const wl_seat_listener k_listener {
            .capabilities =
                [](void* data, wl_seat*, uint32_t capabilities) {
                    static_cast<WaylandDisplay*>(data)->SeatCapabilities(capabilities);
                },
            .name = [](void*, wl_seat*, const char*) {},
        };
        wl_seat_add_listener(g.seat, &k_listener, self);
    } else if (which == wl_output_interface.name) {
        self->BindOutput(name, version);
    } else if (which == zxdg_decoration_manager_v1_interface.name) {
        g.decoration_manager = Bind<zxdg_decoration_manager_v1>(
            registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (which == wp_viewporter_interface.name) {
        g.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (which == wp_fractional_scale_manager_v1_interface.name) {
        g.fractional_scale_manager = Bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (which == xdg_activation_v1_interface.name) {
        g.activation = Bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, version, 1);
    }
}

void WaylandDisplay::GlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<WaylandDisplay*>(data);
    // Only outputs are looked for; a removed global of any other kind erases nothing, though the
    // windows are still told below.
    std::erase_if(self->m_outputs, [self, name](const Output& output) {
        if (output.name != name)
            return false;
        // No leave comes for an output that is gone; a later one may be given the same address.
        for (const auto& [surface, window] : self->m_windows)
            window->OutputRemoved(output.handle);
        // Each window forgets the output before its handle is destroyed.
        wl_output_destroy(output.handle);
        return true;
    });
    for (const auto& [surface, window] : self->m_windows)
        window->OutputsChanged();
}

void WaylandDisplay::BindOutput(uint32_t name, uint32_t version)
{
    auto* handle = Bind<wl_output>(m_registry, name, &wl_output_interface, version, k_output_version);
    // The entry is added before any event, so each listener below finds it by handle; geometry and
    // mode fill the area in parts.
    m_outputs.push_back({ handle, name });
    static const wl_output_listener k_listener {
        .geometry =
            [](void* data, wl_output* output, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t) {
                for (Output& o : static_cast<WaylandDisplay*>(data)->m_outputs) {
                    if (o.handle == output)
                        o.area.x = x, o.area.y = y;
                }
            },
        .mode =
            [](void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
                // Modes other than the current one are ignored.
                if (!(flags & WL_OUTPUT_MODE_CURRENT))
                    return;
                for (Output& o : static_cast<WaylandDisplay*>(data)->m_outputs) {
                    if (o.handle == output)
                        o.area.width = width, o.area.height = height;
                }
            },
        // A scale changed after start reaches the windows once the output has said all.
        .done =
            [](void* data, wl_output*) {
                for (const auto& [surface, window] : static_cast<WaylandDisplay*>(data)->m_windows)
                    window->OutputsChanged();
            },
        .scale =
            [](void* data, wl_output* output, int32_t factor) {
                for (Output& o : static_cast<WaylandDisplay*>(data)->m_outputs) {
                    // Bounded where it comes in, as every resolution is: 1 to 10.
                    if (o.handle == output)
                        o.scale = WaylandScale::Integer(factor).BufferScale();
                }
            },
        .name = [](void*, wl_output*, const char*) {},
        .description = [](void*, wl_output*, const char*) {},
    };
    wl_output_add_listener(handle, &k_listener, this);
}

void WaylandDisplay::SeatCapabilities(uint32_t capabilities)
{
    // Devices are made when their capability appears and destroyed when it goes; a repeated
    // capabilities event with no change does nothing.
    bool has_keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    bool has_pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (has_keyboard && !m_keyboard) {
        m_keyboard = wl_seat_get_keyboard(m_globals.seat);
        static const wl_keyboard_listener k_listener {
            .keymap
            = [](void* data, wl_keyboard*, uint32_t format, int32_t fd,
                  uint32_t size) { static_cast<WaylandDisplay*>(data)->KeyboardKeymap(format, fd, size); },
            .enter = [](void* data, wl_keyboard*, uint32_t serial, wl_surface* surface,
                         wl_array*) { static_cast<WaylandDisplay*>(data)->KeyboardEnter(surface, serial); },
            .leave = [](void* data, wl_keyboard*, uint32_t,
                         wl_surface* surface) { static_cast<WaylandDisplay*>(data)->KeyboardLeave(surface); },
            .key =
                [](void* data, wl_keyboard*, uint32_t serial, uint32_t time, uint32_t key, uint32_t state) {
                    static_cast<WaylandDisplay*>(data)->KeyboardKey(serial, time, key, state);
                },
            .modifiers =
                [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                    uint32_t group) {
                    static_cast<WaylandDisplay*>(data)->KeyboardModifiers(depressed, latched, locked, group);
                },
            .repeat_info
            = [](void* data, wl_keyboard*, int32_t rate,
                  int32_t delay) { static_cast<WaylandDisplay*>(data)->m_repeat.SetRate(rate, delay); },
        };
        wl_keyboard_add_listener(m_keyboard, &k_listener, this);
    } else if (!has_keyboard && m_keyboard) {
        wl_keyboard_destroy(m_keyboard);
        m_keyboard = nullptr;
        // The repeat stops with the keyboard, since no release can come for its key.
        m_repeat.Stop();
    }
    if (has_pointer && !m_pointer) {
        m_pointer = wl_seat_get_pointer(m_globals.seat);
        // The axis frame is reset for the seat's version with each new pointer.
        m_axis_frame = WaylandAxisFrame(m_globals.seat_version);
        static const wl_pointer_listener k_listener {
            .enter =
                [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
                    static_cast<WaylandDisplay*>(data)->PointerEnter(
                        surface, serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
                },
            .leave = [](void* data, wl_pointer*, uint32_t,
                         wl_surface* surface) { static_cast<WaylandDisplay*>(data)->PointerLeave(surface); },
            .motion =
                [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
                    static_cast<WaylandDisplay*>(data)->PointerMotion(
                        wl_fixed_to_double(x), wl_fixed_to_double(y));
                },
            .button =
                [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
                    static_cast<WaylandDisplay*>(data)->PointerButton(serial, button, state);
                },
            .axis =
                [](void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
                    auto* self = static_cast<WaylandDisplay*>(data);
                    self->QueueScroll(self->m_axis_frame.Axis(axis, wl_fixed_to_double(value)));
                },
            .frame =
                [](void* data, wl_pointer*) {
                    auto* self = static_cast<WaylandDisplay*>(data);
                    self->QueueScroll(self->m_axis_frame.Frame());
                },
            .axis_source = [](void*, wl_pointer*, uint32_t) {},
            .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
            .axis_discrete =
                [](void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
                    static_cast<WaylandDisplay*>(data)->m_axis_frame.Discrete(axis, discrete);
                },
            .axis_value120 =
                [](void* data, wl_pointer*, uint32_t axis, int32_t value120) {
                    static_cast<WaylandDisplay*>(data)->m_axis_frame.Value120(axis, value120);
                },
        };
        wl_pointer_add_listener(m_pointer, &k_listener, this);
    } else if (!has_pointer && m_pointer) {
        wl_pointer_destroy(m_pointer);
        m_pointer = nullptr;
        // The focus is cleared with the pointer, so no later event is sent to the window.
        m_pointer_focus = nullptr;
    }
}

void WaylandDisplay::KeyboardKeymap(uint32_t format, int fd, uint32_t size)
{
    // The fd is closed on every path, including formats other than XKB.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    // The keymap is mapped read-only and private, and unmapped as soon as xkbcommon has compiled
    // it.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(
        m_xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap)
        return;
    // The old keymap and state are replaced only once the new keymap has compiled, so a bad keymap
    // keeps the old one. The fresh state has no modifiers until the next modifiers event.
    if (m_key_state)
        xkb_state_unref(m_key_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_key_state = xkb_state_new(m_keymap);
}

void WaylandDisplay::KeyboardEnter(wl_surface* surface, uint32_t serial)
{
    m_last_serial = serial;
    m_keyboard_focus = Find(surface);
    // A surface that is no known window, while libdecor runs, is taken for a frame's surface; the
    // keyboard is then on the frame, not the window.
    m_keyboard_on_frame = !m_keyboard_focus && m_decorations.context;
    // Of two windows a configure still calls active (a box just shown over its owner), the one
    // activated last is the one whose frame took the keyboard.
    if (m_keyboard_on_frame && m_last_activated && m_last_activated->Active())
        m_keyboard_focus = m_last_activated;
    if (!m_keyboard_focus)
        return;
    Event event;
    event.kind = EventKind::FocusIn;
    event.window = m_keyboard_focus;
    m_ready.push_back(event);
}

void WaylandDisplay::KeyboardLeave(wl_surface* surface)
{
    m_repeat.Stop();
    // On a frame the leave's surface is no window, so the window that took the focus for it is the
    // one that loses it.
    WaylandWindow* window = m_keyboard_on_frame ? m_keyboard_focus : Find(surface);
    m_keyboard_on_frame = false;
    if (window == m_keyboard_focus)
        m_keyboard_focus = nullptr;
    if (!window)
        return;
    Event event;
    event.kind = EventKind::FocusOut;
    event.window = window;
    m_ready.push_back(event);
}

void WaylandDisplay::WindowActivated(WaylandWindow* window)
{
    m_last_activated = window;
    // A frame's surface took the keyboard before its window's activation was said.
    if (!m_keyboard_on_frame || m_keyboard_focus == window)
        return;
    if (m_keyboard_focus) {
        Event out;
        out.kind = EventKind::FocusOut;
        out.window = m_keyboard_focus;
        m_ready.push_back(out);
    }
    m_repeat.Stop();
    m_keyboard_focus = window;
    Event in;
    in.kind = EventKind::FocusIn;
    in.window = window;
    m_ready.push_back(in);
}

void WaylandDisplay::KeyboardKey(uint32_t serial, uint32_t time, uint32_t scancode, uint32_t state)
{
    // The compositor's time and the local clock reading are kept together, so strokes made later
    // can be timed on from the key.
    m_key_time = time;
    m_key_time_at = Clock::now();
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        // Only presses update the serial kept for requests that need one.
        m_last_serial = serial;
        QueueKey(EventKind::KeyDown, scancode);
        // A key repeats only if the keymap says it does; keycodes in xkbcommon are evdev plus 8.
        if (m_keymap && xkb_keymap_key_repeats(m_keymap, scancode + 8))
            m_repeat.Press(scancode, Clock::now());
    } else {
        m_repeat.Release(scancode);
        QueueKey(EventKind::KeyUp, scancode);
    }
}

void WaylandDisplay::KeyboardModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    // The depressed, latched and locked layouts are given as 0, and the group as locked.
    if (m_key_state)
        xkb_state_update_mask(m_key_state, depressed, latched, locked, 0, 0, group);
}

uint32_t WaylandDisplay::Modifiers() const
{
    uint32_t modifiers = 0;
    if (!m_key_state)
        return modifiers;
    auto active = [this](const char* name) {
        return xkb_state_mod_name_is_active(m_key_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT))
        modifiers |= Modifier::Shift;
    if (active(XKB_MOD_NAME_CTRL))
        modifiers |= Modifier::Control;
    if (active(XKB_MOD_NAME_ALT))
        modifiers |= Modifier::Alt;
    // Button n sets bit n-1 of m_buttons_down, which maps onto the button masks at bits 8 to 10.
    for (int i = 0; i < 3; ++i) {
        if (m_buttons_down & (1u << i))
            modifiers |= k_button_masks[i];
    }
    return modifiers;
}

void WaylandDisplay::QueueKey(EventKind kind, uint32_t scancode)
{
    // A key is dropped when no window has the focus, no keymap has come, or the window takes no
    // input.
    if (!m_keyboard_focus || !m_key_state || !m_keyboard_focus->InputEnabled())
        return;
    // xkbcommon's keycodes are the evdev ones plus 8, as X's are; its keysyms are X's.
    xkb_keysym_t keysym = xkb_state_key_get_one_sym(m_key_state, scancode + 8);
    if (keysym == XKB_KEY_NoSymbol)
        return;
    Event event;
    event.kind = kind;
    event.window = m_keyboard_focus;
    event.key = MainBlockKey(keysym);
    event.modifiers = Modifiers();

    AtspiKeyStroke stroke;
    stroke.kind = kind == EventKind::KeyDown ? AtspiKeyStroke::Kind::Pressed : AtspiKeyStroke::Kind::Released;
    stroke.keysym = keysym;
    stroke.keycode = scancode + 8;
    // In the keymaps a compositor sends, the first eight modifiers are X's, in X's order.
    stroke.modifiers = xkb_state_serialize_mods(m_key_state, XKB_STATE_MODS_EFFECTIVE);
    // A repeat made here is timed on from the key the compositor sent.
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_key_time_at);
    // The time is in milliseconds in 32 bits and wraps as the compositor's does.
    stroke.time = m_key_time + uint32_t(since.count());
    char text[64];
    if (xkb_state_key_get_utf8(m_key_state, scancode + 8, text, sizeof text) > 0)
        stroke.text = text;
    char name[64];
    if (xkb_keysym_get_name(keysym, name, sizeof name) > 0)
        stroke.keysym_name = name;
    // The accessibility bus may hold the key back; the event is queued only when OfferKey returns
    // one.
    if (std::optional<Event> now = m_bus.OfferKey(event, stroke, Clock::now()))
        m_ready.push_back(*now);
}

void WaylandDisplay::PointerEnter(wl_surface* surface, uint32_t serial, double x, double y)
{
    m_pointer_focus = Find(surface);
    m_pointer_serial = serial;
    // A surface that is no window, such as a frame's, clears the focus and sets no cursor.
    if (!m_pointer_focus)
        return;
    m_cursor->Show(m_pointer, serial, m_pointer_focus->Scale().WholeScale());
    // The entry position is recorded and sent like a motion.
    PointerMotion(x, y);
}

void WaylandDisplay::PointerLeave(wl_surface* surface)
{
    if (Find(surface) == m_pointer_focus)
        m_pointer_focus = nullptr;
    // A drag keeps its window: the compositor's grab ends with the release, not the leave.
    m_buttons_down = 0;
}

void WaylandDisplay::PointerMotion(double x, double y)
{
    if (!m_pointer_focus)
        return;
    // The position is kept even when input is off, so a later button or scroll carries it.
    m_pointer_position = m_pointer_focus->Scale().ToDevice(x, y);
    if (!m_pointer_focus->InputEnabled())
        return;
    // Only the latest of a run of motions matters.
    if (!m_ready.empty() && m_ready.back().kind == EventKind::Motion
        && m_ready.back().window == m_pointer_focus)
        m_ready.pop_back();
    Event event;
    event.kind = EventKind::Motion;
    event.window = m_pointer_focus;
    event.position = m_pointer_position;
    event.modifiers = Modifiers();
    m_ready.push_back(event);
}

void WaylandDisplay::PointerButton(uint32_t serial, uint32_t code, uint32_t state)
{
    int button = EvdevToButton(code);
    // Presses and releases outside a window, and unknown buttons, are dropped.
    if (!m_pointer_focus || button == 0)
        return;
    bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (pressed)
        m_last_serial = serial;
    Event event;
    event.kind = pressed ? EventKind::ButtonDown : EventKind::ButtonUp;
    event.window = m_pointer_focus;
    event.button = button;
    event.position = m_pointer_position;
    // As X does, the state is the one before the event.
    event.modifiers = Modifiers();
    uint32_t bit = 1u << (button - 1);
    // The button state is tracked even when the window takes no input, so Modifiers stays right.
    m_buttons_down = pressed ? m_buttons_down | bit : m_buttons_down & ~bit;
    if (m_pointer_focus->InputEnabled())
        m_ready.push_back(event);
}

void WaylandDisplay::QueueScroll(const std::optional<ScrollAmount>& amount)
{
    // The axis frame returns nothing while it is still gathering a frame's axis events.
    if (!amount || !m_pointer_focus || !m_pointer_focus->InputEnabled())
        return;
    Event event;
    event.kind = EventKind::Scroll;
    event.window = m_pointer_focus;
    event.scroll = *amount;
    event.position = m_pointer_position;
    event.modifiers = Modifiers();
    m_ready.push_back(event);
}

}
