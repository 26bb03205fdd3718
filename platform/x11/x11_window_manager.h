// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "platform/x11/x11_atoms.h"
#include "platform/x11/x11_xlib.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the program tells the window manager and asks of it: who the windows
// belong to (the group leader, which it owns, and the identity every window
// carries), their names and icons, frame extents, pings, and whether a manager
// runs at all. That last answer is kept, and read again only when the root's
// _NET_SUPPORTING_WM_CHECK changes or the manager's check window goes.
class X11WindowManager {
public:
    X11WindowManager(::Display* connection, const X11Atoms& atoms, std::string class_name);
    ~X11WindowManager();
    X11WindowManager(const X11WindowManager&) = delete;
    X11WindowManager& operator=(const X11WindowManager&) = delete;

    bool Running() const { return m_running; }
    /// Looks at every event for what tells of the manager; true when the event was
    /// for the manager alone.
    bool Handle(const XEvent& event);

    /// The hidden window that stands for the application as a whole.
    ::Window Leader() const { return m_leader; }
    /// WM_CLASS, _NET_WM_PID and WM_CLIENT_MACHINE, the same on every window.
    void SetIdentity(::Window window);
    void SetName(::Window window, std::string_view utf8);
    /// Also puts the icon of any window on the leader, for taskbars that look there.
    void SetIcon(::Window window, const IconImage& icon);

    /// Asks the manager what frame it will give the window and waits a little
    /// for the answer; zero extents when none comes.
    FrameExtents RequestFrameExtents(::Window window);
    FrameExtents ReadFrameExtents(::Window window) const;
    /// The manager's work area of the current desktop, where what it says fits the screen.
    std::optional<Rect> WorkArea(Size screen) const;

    void SendToRoot(::Window about, Atom message, std::array<long, 5> data);

private:
    void Refresh();
    std::vector<long> ReadLongs(::Window window, Atom property, Atom type) const;

    ::Display* m_connection;
    const X11Atoms& m_atoms;
    std::string m_class_name;
    ::Window m_root;
    ::Window m_leader;
    // The manager's check window while one runs; its destruction is watched.
    ::Window m_check { None };
    bool m_running { false };
};

}
