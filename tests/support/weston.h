// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/screenshot.h"
#include "tests/support/xvfb.h"

#include <string>
#include <sys/types.h>

namespace test_support {

// A private weston for tests, a compositor that draws no frames around its windows:
// its X11 backend shows one output in a window of a private Xvfb, where the X
// server's input (xdotool) becomes weston's seat and its pixels are read back.
// The output's window stands at the X screen's origin, so output and X coordinates
// agree. While the object lives WAYLAND_DISPLAY and XDG_RUNTIME_DIR name it, and
// DISPLAY names the Xvfb. Throws std::runtime_error when it does not come up.
class Weston {
public:
    static constexpr int k_width = 1024;
    static constexpr int k_height = 768;
    /// What the shell paints where no window is.
    static constexpr uint32_t k_background = 0x204060;

    Weston();
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    /// The output's pixels.
    Screenshot Shot() const;
    /// A key by its keysym name, as xdotool names them.
    void Key(const std::string& name);
    /// A click of the left button at a point of the output.
    void Click(int x, int y);
    /// Moves the window under a point by a distance, as a user does with Super and the left
    /// button (weston places windows where it likes, even with the frame off the output).
    void MoveWindow(int x, int y, int dx, int dy);

private:
    void Stop();

    Xvfb m_xvfb;
    std::string m_runtime_dir;
    pid_t m_weston { -1 };
};

}
