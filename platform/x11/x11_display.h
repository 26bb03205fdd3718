// SPDX-License-Identifier: MIT
#pragma once

#include "platform/atspi/atspi_adapter.h"
#include "platform/backend.h"
#include "platform/x11/x11_colormap.h"
#include "platform/x11/x11_pixel_format.h"
#include "platform/x11/x11_ramp_colormap.h"
#include "platform/x11/x11_xlib.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class X11Window;

struct X11Atoms {
    Atom utf8_string;
    Atom wm_protocols;
    Atom wm_delete_window;
    Atom net_wm_ping;
    Atom net_wm_pid;
    Atom net_wm_name;
    Atom net_wm_icon;
    Atom net_wm_state;
    Atom net_wm_state_maximized_vert;
    Atom net_wm_state_maximized_horz;
    Atom net_wm_state_modal;
    Atom net_wm_window_type;
    Atom net_wm_window_type_normal;
    Atom net_wm_window_type_dialog;
    Atom net_frame_extents;
    Atom net_request_frame_extents;
    Atom net_supporting_wm_check;
    Atom net_active_window;
    Atom net_workarea;
    Atom net_current_desktop;
    Atom motif_wm_hints;
    Atom at_spi_bus;
};

// One connection to an X server. Owns the event pump and the hidden group
// leader window; the windows it creates must be destroyed before it.
class X11Display final : public Display {
public:
    /// Takes over a connection whose default visual can be drawn on; its
    /// windows carry the class name, and on a screen with a colour map the
    /// interface's colours are reserved exactly.
    X11Display(::Display* connection, std::string class_name, std::span<const uint32_t> interface_colours);
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    int Dpi() const override { return m_dpi; }
    /// Bits per pixel of the screen the windows are shown on.
    int Depth() const;
    /// X11 has no standard way to ask a program to start maximised or minimised.
    ShowState StartupShowState() const override { return ShowState::Normal; }
    Rect MonitorArea(Point screen_point) const override;

    void SetApplicationTitle(std::string_view utf8) override;
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;

    bool Pending() override;
    std::optional<Event> NextEvent(std::optional<Clock::time_point> deadline) override;
    Clock::time_point Now() const override { return Clock::now(); }
    bool AccessibilityActive() const override { return m_accessibility != nullptr; }
    /// The accessibility bus the windows' trees are served on, or null while none is joined.
    AtspiAdapter* Accessibility() const { return m_accessibility.get(); }

    // For X11Window.
    ::Display* Connection() const { return m_connection; }
    const X11Atoms& Atoms() const { return m_atoms; }
    ::Window Root() const { return m_root; }
    int Screen() const { return m_screen; }
    ::Window Leader() const { return m_leader; }
    bool& ShmAllowed() { return m_shm_allowed; }
    const X11PixelFormat& PixelFormat() const { return *m_format; }
    /// The colour map windows need instead of their parent's, or None.
    ::Colormap WindowColormap() const { return m_ramps ? m_ramps->Map() : None; }
    /// Bits a pixel of images of the depth, 0 when the server has none.
    static int BitsPerPixel(::Display* connection, int depth);
    /// Server time of the last key or button event, for focus requests.
    Time LastUserTime() const { return m_last_user_time; }

    bool WindowManagerRunning() const;
    /// Asks the window manager what frame it will give the window and waits
    /// a little for the answer; zero extents when none comes.
    FrameExtents RequestFrameExtents(::Window window);
    FrameExtents ReadFrameExtents(::Window window) const;

    /// WM_CLASS, _NET_WM_PID and WM_CLIENT_MACHINE, the same on every window.
    void SetIdentity(::Window window);
    void SetName(::Window window, std::string_view utf8);
    /// Also puts the icon of any window on the leader, for taskbars that look there.
    void SetIcon(::Window window, const IconImage& icon);
    void SendToRoot(::Window about, Atom message, std::array<long, 5> data);
    std::vector<long> ReadLongs(::Window window, Atom property, Atom type) const;

    /// True for a window this display made and has not destroyed itself.
    bool Owns(XID resource) const;
    /// Runs as the display closes.
    std::function<void()> OnClose;
    /// Told, in one line, of a failure the program goes on without (an accessibility bus it cannot join).
    std::function<void(std::string_view)> ReportFault;

    void Register(::Window handle, X11Window* window);
    void Unregister(::Window handle);

private:
    bool PumpQueued();
    /// Where the accessibility bus is: the environment's address, else the root window's; empty for none.
    std::string AccessibilityBusAddress() const;
    void JoinAccessibilityBus();
    void LeaveAccessibilityBus();
    /// Waits for the X connection or the bus until the timeout (milliseconds, -1 for none).
    void Wait(int timeout);
    std::optional<Event> Translate(XEvent& event);
    X11Window* Find(::Window handle) const;

    ::Display* m_connection;
    std::string m_class_name;
    int m_screen;
    ::Window m_root;
    X11Atoms m_atoms;
    int m_dpi;
    bool m_shm_allowed;
    std::unique_ptr<X11Colormap> m_colormap;
    std::unique_ptr<X11RampColormap> m_ramps;
    std::optional<X11PixelFormat> m_format;
    ::Window m_leader;
    Time m_last_user_time { CurrentTime };
    std::unordered_map<::Window, X11Window*> m_windows;
    std::string m_application_title;
    // A bus seen but not joined yet: joined at the next wait, after the paint that came first.
    std::string m_bus_to_join;
    std::string m_bus_joined;
    std::unique_ptr<AtspiAdapter> m_accessibility;
    // Translated events that Pending() took off the X queue.
    std::deque<Event> m_ready;
};

}
