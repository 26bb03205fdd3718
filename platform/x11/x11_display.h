// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "platform/x11/x11_atoms.h"
#include "platform/x11/x11_colormap.h"
#include "platform/x11/x11_pixel_format.h"
#include "platform/x11/x11_shm_policy.h"
#include "platform/x11/x11_window_manager.h"
#include "platform/x11/x11_xlib.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class X11Window;

// One connection to an X server and its event pump. What is said to the
// window manager goes through Manager(); the windows it creates must be
// destroyed before it.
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

    // For X11Window.
    ::Display* Connection() const { return m_connection; }
    const X11Atoms& Atoms() const { return m_atoms; }
    ::Window Root() const { return m_root; }
    int Screen() const { return m_screen; }
    X11WindowManager& Manager() { return *m_manager; }
    const X11WindowManager& Manager() const { return *m_manager; }
    X11ShmPolicy& Shm() { return m_shm; }
    const X11PixelFormat& PixelFormat() const { return *m_format; }
    /// Bits a pixel of images of the depth, 0 when the server has none.
    static int BitsPerPixel(::Display* connection, int depth);
    /// Server time of the last key or button event, for focus requests.
    Time LastUserTime() const { return m_last_user_time; }

    /// True for a window this display made and has not destroyed itself.
    bool Owns(XID resource) const;
    /// Runs as the display closes.
    std::function<void()> OnClose;

    void Register(::Window handle, X11Window* window);
    void Unregister(::Window handle);

private:
    bool PumpQueued();
    std::optional<Event> Translate(XEvent& event);
    X11Window* Find(::Window handle) const;

    ::Display* m_connection;
    int m_screen;
    ::Window m_root;
    X11Atoms m_atoms;
    int m_dpi;
    X11ShmPolicy m_shm;
    std::unique_ptr<X11Colormap> m_colormap;
    std::optional<X11PixelFormat> m_format;
    std::unique_ptr<X11WindowManager> m_manager;
    Time m_last_user_time { CurrentTime };
    std::unordered_map<::Window, X11Window*> m_windows;
    // Translated events that Pending() took off the X queue.
    std::deque<Event> m_ready;
};

}
