// SPDX-License-Identifier: MIT
#pragma once

#include "platform/atspi/atspi_bus.h"
#include "platform/atspi/atspi_session_watch.h"
#include "platform/backend.h"
#include "platform/wayland/key_repeat.h"
#include "platform/wayland/wayland_axis_frame.h"
#include "platform/wayland/wayland_cursor.h"
#include "platform/wayland/wayland_scale.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_output;
struct wl_surface;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct xdg_activation_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct libdecor;

namespace platform {

class WaylandWindow;
struct LibdecorLibrary;

// What draws the frames where the compositor does not: libdecor, loaded for it.
struct ClientDecorations {
    const LibdecorLibrary* library { nullptr };
    libdecor* context { nullptr };
};

// The globals a window is made of, bound once.
struct WaylandGlobals {
    wl_compositor* compositor { nullptr };
    uint32_t compositor_version { 0 };
    wl_shm* shm { nullptr };
    xdg_wm_base* wm_base { nullptr };
    wl_seat* seat { nullptr };
    uint32_t seat_version { 0 };
    zxdg_decoration_manager_v1* decoration_manager { nullptr };
    wp_viewporter* viewporter { nullptr };
    wp_fractional_scale_manager_v1* fractional_scale_manager { nullptr };
    xdg_activation_v1* activation { nullptr };
};

// One connection to a Wayland compositor: its globals, the seat's keyboard and
// pointer, and the event wait. Windows must be destroyed before it.
class WaylandDisplay final : public Display {
public:
    /// Takes over a connection; fails (Failure() not empty) without the globals a window needs,
    /// or where the compositor draws no frames and libdecor cannot draw them instead.
    /// A connection lost later is reported in a line, and ends the process.
    /// The compositor has a few seconds for its first answers: one that gives none is a
    /// failure naming the socket.
    WaylandDisplay(wl_display* connection, std::string_view socket_name, std::string app_id,
        std::function<void(std::string_view)> report_fault);
    ~WaylandDisplay() override;
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    const std::string& Failure() const { return m_failure; }

    int Dpi() const override { return m_scale.Dpi(); }
    /// No standard way tells a Wayland client how it was asked to start.
    ShowState StartupShowState() const override { return ShowState::Normal; }
    /// Compositors place windows themselves: the monitors stand as the outputs report them.
    Rect MonitorArea(Point screen_point) const override;

    /// The name assistive clients know the program by.
    void SetApplicationTitle(std::string_view utf8) override { m_bus.SetApplicationName(std::string(utf8)); }
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;

    bool Pending() override;
    std::optional<Event> NextEvent(std::optional<Clock::time_point> deadline) override;
    Clock::time_point Now() const override { return Clock::now(); }
    bool AccessibilityActive() const override { return m_bus.Adapter() != nullptr; }

    // For WaylandWindow.
    wl_display* Connection() const { return m_connection; }
    const WaylandGlobals& Globals() const { return m_globals; }
    /// Set where the compositor offers no server-side decorations; windows then draw their own.
    const ClientDecorations& Decorations() const { return m_decorations; }
    const std::string& AppId() const { return m_app_id; }
    /// The scale the program lays out and draws at: the outputs' when it started, then the
    /// main window's as it moves between outputs.
    WaylandScale Scale() const { return m_scale; }
    /// The main window now draws at the scale: new windows start at it, and the cursor follows.
    void MainWindowScaled(WaylandWindow& window, WaylandScale scale);
    /// The screen the outputs make, in logical pixels: from the origin to the far edges of
    /// the outputs that said their size, within the coordinate limit; one of 1920 x 1080
    /// where none said. No window is larger.
    Size LogicalScreen() const;
    /// An output's integer scale; 0 for one that is gone.
    int OutputScale(wl_output* output) const;
    /// The serial of the last key or button press, for activation and move requests.
    uint32_t LastInputSerial() const { return m_last_serial; }
    void Queue(const Event& event) { m_ready.push_back(event); }
    void Register(wl_surface* surface, WaylandWindow* window) { m_windows[surface] = window; }
    void Unregister(wl_surface* surface, WaylandWindow* window);
    /// A configure said the window has the compositor's focus.
    void WindowActivated(WaylandWindow* window);
    /// The accessibility bus the windows' trees are served on, or null while none is joined.
    AtspiAdapter* Accessibility() const { return m_bus.Adapter(); }
    /// A window committed a frame: the accessibility bus is looked for once the first is out.
    void FrameCommitted();
    /// A protocol error or a lost connection, said once in a line.
    std::string ConnectionFault() const;

    /// Tells the user of a fault the program goes on after, through the host's reporter.
    void Report(std::string_view failure) const;

private:
    struct Output {
        wl_output* handle;
        uint32_t name;
        int scale { 1 };
        Rect area {};
    };

    // Listener callbacks, one group per interface.
    static void Global(
        void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, uint32_t name);
    void BindOutput(uint32_t name, uint32_t version);
    /// Waits for the compositor to answer all asked so far, until the start-up deadline;
    /// false, with the failure said, when it did not.
    bool StartUpRoundTrip();
    /// Loads libdecor and lets it bind what it needs; false, with the failure said, when it cannot.
    bool StartClientDecorations();
    void SeatCapabilities(uint32_t capabilities);
    void KeyboardKeymap(uint32_t format, int fd, uint32_t size);
    void KeyboardEnter(wl_surface* surface, uint32_t serial);
    void KeyboardLeave(wl_surface* surface);
    void KeyboardKey(uint32_t serial, uint32_t time, uint32_t scancode, uint32_t state);
    void KeyboardModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void PointerEnter(wl_surface* surface, uint32_t serial, double x, double y);
    void PointerLeave(wl_surface* surface);
    void PointerMotion(double x, double y);
    void PointerButton(uint32_t serial, uint32_t code, uint32_t state);
    void QueueScroll(const std::optional<ScrollAmount>& amount);

    void QueueKey(EventKind kind, uint32_t scancode);
    uint32_t Modifiers() const;
    WaylandWindow* Find(wl_surface* surface) const;
    /// Reads what the socket holds, waiting for it (and for the buses) until the deadline; false
    /// on a dead connection.
    bool ReadSocket(std::optional<Clock::time_point> deadline);
    /// The environment's accessibility bus, else the session's through its launcher.
    void LookForAccessibilityBus();
    /// Answers the accessibility bus, and follows the session's launcher, without waiting.
    void ServiceBuses();
    /// When the buses must be served even if nothing comes.
    std::optional<Clock::time_point> BusDeadline() const;
    void DeliverRepeats();

    wl_display* m_connection;
    std::string m_app_id;
    std::function<void(std::string_view)> m_report_fault;
    std::string m_failure;
    std::string m_socket_name;
    Clock::time_point m_start_up_deadline {};
    wl_registry* m_registry { nullptr };
    WaylandGlobals m_globals;
    ClientDecorations m_decorations;
    std::vector<Output> m_outputs;
    WaylandScale m_scale { WaylandScale::Integer(1) };

    wl_keyboard* m_keyboard { nullptr };
    wl_pointer* m_pointer { nullptr };
    xkb_context* m_xkb { nullptr };
    xkb_keymap* m_keymap { nullptr };
    xkb_state* m_key_state { nullptr };
    KeyRepeat m_repeat;
    WaylandWindow* m_keyboard_focus { nullptr };
    // The keyboard is on a surface of a frame libdecor draws (weston gives it the title bar
    // that was clicked): its keys are the active window's.
    bool m_keyboard_on_frame { false };
    WaylandWindow* m_last_activated { nullptr };

    WaylandWindow* m_pointer_focus { nullptr };
    // The pointer's enter, whose serial a cursor is set in the name of.
    uint32_t m_pointer_serial { 0 };
    std::unique_ptr<WaylandCursor> m_cursor;
    Point m_pointer_position {};
    uint32_t m_buttons_down { 0 };
    WaylandAxisFrame m_axis_frame { 0 };

    // Looked for after the first frame, so the first paint never waits for libdbus.
    enum class BusSearch { AfterFirstFrame, Due, Done };
    BusSearch m_bus_search { BusSearch::AfterFirstFrame };
    std::unique_ptr<AtspiSessionWatch> m_session_watch;

    uint32_t m_last_serial { 0 };
    // The compositor's time of the latest key, and when it came.
    uint32_t m_key_time { 0 };
    Clock::time_point m_key_time_at {};
    std::unordered_map<wl_surface*, WaylandWindow*> m_windows;
    std::deque<Event> m_ready;
    AtspiBus m_bus;
};

}
