// SPDX-License-Identifier: MIT
#pragma once

// A private X server with a window manager, a program started on it, and a
// client connection of the test's own that reads the program's windows back by
// their pixels and drives the pointer and the keys as a user would (through
// xdotool, which the server takes as real input).

#include "tests/support/xvfb.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Xlib's own names, without its macros (None, Bool, Status), which clash with GoogleTest's.
using Display = struct _XDisplay;
using XWindow = unsigned long;

namespace e2e {

/// Runs a command to its end; its exit code, or -1 when a signal ended it.
int RunCommand(std::vector<std::string> arguments);

/// Polls the condition every 20 ms until it holds or the limit has passed.
template<class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// A window's client area as 0xRRGGBB pixels, read from a 24-bit screen.
struct Capture {
    int width { 0 };
    int height { 0 };
    std::vector<uint32_t> rgb;

    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

class XSession {
public:
    struct Options {
        /// Given to programs as the X resource Xft.dpi, where they read the resolution from.
        int dpi { 96 };
    };

    /// Throws std::runtime_error when the server, the manager or the connection doesn't come up.
    explicit XSession(const Options& options);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    /// Starts the program; the session kills it at its end unless it has ended.
    void Start(const std::string& binary);
    /// The program's exit code once it has ended within the limit; -1 otherwise or when a signal ended it.
    int WaitForExit(std::chrono::milliseconds limit);

    /// The first viewable window titled exactly `name`; throws when none appears in 10 s.
    XWindow WaitForWindow(const std::string& name);
    Capture Read(XWindow window);
    uint32_t Pixel(XWindow window, int x, int y);

    /// Gives the window the focus, as a click on its frame would.
    void Activate(XWindow window);
    /// Asks for a client size, and waits until the window has it.
    void Resize(XWindow window, int width, int height);
    void MovePointer(XWindow window, int x, int y);
    /// Turns the wheel: X buttons 4 (up), 5 (down), 6 (left), 7 (right), holding the key given.
    void Wheel(int button, int notches, const std::string& held_key = "");
    void Key(XWindow window, const std::string& key);

private:
    test_support::Xvfb m_server;
    Display* m_display { nullptr };
    pid_t m_program { -1 };
};

}
