// SPDX-License-Identifier: MIT
#pragma once

#include "platform/atspi/atspi_bus.h"
#include "platform/backend.h"
#include "platform/x11/x11_atoms.h"
#include "platform/x11/x11_colormap.h"
#include "platform/x11/x11_pixel_format.h"
#include "platform/x11/x11_ramp_colormap.h"
#include "platform/x11/x11_shm_policy.h"
#include "platform/x11/x11_window_manager.h"
#include "platform/x11/x11_xinput.h"
#include "platform/x11/x11_xlib.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class X11Window;

/// Where the pointer's events come from: XInput 2.1 gives touchpads' and
/// high-resolution wheels' parts of a notch; the core events only whole notches.
enum class X11PointerEvents { XInputWhereOffered, Core };

// One connection to an X server and its event pump. What is said to the
// window manager goes through Manager(); the windows it creates must be
// destroyed before it.
class X11Display final : public Display {
public:
    /// Takes over a connection whose default visual can be drawn on; its
    /// windows carry the class name, and on a screen with a colour map the
    /// interface's colours are reserved exactly.
    X11Display(::Display* connection, std::string class_name, std::span<const uint32_t> interface_colours,
        X11PointerEvents pointer = X11PointerEvents::XInputWhereOffered);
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
    bool AccessibilityActive() const override { return m_bus.Adapter() != nullptr; }
    /// The accessibility bus the windows' trees are served on, or null while none is joined.
    AtspiAdapter* Accessibility() const { return m_bus.Adapter(); }

    // For X11Window.
    ::Display* Connection() const { return m_connection; }
    const X11Atoms& Atoms() const { return m_atoms; }
    ::Window Root() const { return m_root; }
    int Screen() const { return m_screen; }
    X11WindowManager& Manager() { return *m_manager; }
    const X11WindowManager& Manager() const { return *m_manager; }
    X11ShmPolicy& Shm() { return m_shm; }
    /// The pointer's XInput 2.1 events, or null when the server has none.
    const X11XInput* XInput() const { return m_xinput.get(); }
    const X11PixelFormat& PixelFormat() const { return *m_format; }
    /// The colour map windows need instead of their parent's, or None.
    ::Colormap WindowColormap() const { return m_ramps ? m_ramps->Map() : None; }
    /// Bits a pixel of images of the depth, 0 when the server has none.
    static int BitsPerPixel(::Display* connection, int depth);
    /// Server time of the last key or button event, for focus requests.
    Time LastUserTime() const { return m_last_user_time; }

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
    /// Serves the accessibility bus without waiting; true when it was joined or left.
    bool ServiceAccessibilityBus();
    /// Waits for the X connection or the bus until the deadline (none: for ever).
    void Wait(std::optional<Clock::time_point> deadline);
    std::optional<Event> Translate(XEvent& event);
    std::optional<Event> TranslatePointer(XEvent& event);
    X11Window* Find(::Window handle) const;

    ::Display* m_connection;
    int m_screen;
    ::Window m_root;
    X11Atoms m_atoms;
    int m_dpi;
    X11ShmPolicy m_shm;
    std::unique_ptr<X11Colormap> m_colormap;
    std::unique_ptr<X11RampColormap> m_ramps;
    std::optional<X11PixelFormat> m_format;
    std::unique_ptr<X11WindowManager> m_manager;
    std::unique_ptr<X11XInput> m_xinput;
    Time m_last_user_time { CurrentTime };
    std::unordered_map<::Window, X11Window*> m_windows;
    std::string m_application_title;
    // Translated events that Pending() took off the X queue.
    std::deque<Event> m_ready;
    // An address it is told is joined at the next wait, after the paint that came first.
    AtspiBus m_bus;
};

}
