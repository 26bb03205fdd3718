// SPDX-License-Identifier: MIT
#pragma once

// The pointer through XInput 2.1, where the server has it: motion and buttons
// arrive as XI2 events that say which device they came from, and a touchpad's
// or high-resolution wheel's scroll valuators give parts of a notch. The
// wheel buttons of a device with scroll valuators are the server's emulation
// of those valuators and are dropped, so nothing scrolls twice. Without XI 2.1
// the core pointer events stay, wheel buttons and all.

#include "platform/backend.h"
#include "platform/x11/x11_smooth_scroll.h"
#include "platform/x11/x11_xlib.h"

#include <memory>
#include <optional>

namespace platform {

class X11XInput {
public:
    /// Null when the server has no XInput 2.1.
    static std::unique_ptr<X11XInput> Open(::Display* connection, ::Window root);

    /// Asks for the pointer's XI2 events on a window of the program; its core
    /// pointer events then no longer come.
    void Select(::Window window) const;
    /// Whether the event is one of XInput's.
    bool Owns(const XEvent& event) const;

    /// A translated XI2 event: the window it happened in and what it became.
    struct Translated {
        ::Window window { None };
        std::optional<Event> event;
        Time time { CurrentTime };
    };
    /// Translates one of XInput's events (fetching and freeing its data). Only
    /// position, kind, button, modifiers and scroll of the event are set.
    Translated Translate(XEvent& event);
    /// Whether the next queued event is another pointer motion of XInput's.
    bool NextIsMotion() const;

private:
    X11XInput(::Display* connection, int opcode);
    void ReadDevice(int device);

    ::Display* m_connection;
    int m_opcode;
    X11SmoothScroll m_scroll;
};

}
