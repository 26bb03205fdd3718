// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/screenshot.h"

#include <cstdio>
#include <string>
#include <sys/types.h>

namespace test_support {

// A private headless sway for tests, with a virtual keyboard and pointer that live
// as long as it does (a seat without devices loses the first key and has no pointer).
// While the object lives WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK name it and
// DISPLAY is unset. Sway refuses to run as root: as root it runs as nobody.
// Throws std::runtime_error when it does not come up.
class Sway {
public:
    /// The extra lines go into sway's configuration.
    explicit Sway(const std::string& extra_config = {}, const std::string& pointer_tool = {});
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    /// swaymsg's output for the arguments, empty when it fails.
    std::string Message(const std::string& arguments);
    /// Where the window with the title shows its contents on the screen (in logical pixels), and
    /// how large they are; width 0 while there is none.
    struct Place {
        int x { 0 }, y { 0 }, width { 0 }, height { 0 };
        bool focused { false };
    };
    Place Contents(const std::string& title);
    Screenshot Shot();

    /// A key by its keysym name (wtype -k), with modifiers held ("shift").
    void Key(const std::string& name, const std::string& modifier = {});
    void KeyDown(const std::string& name);
    void KeyUp(const std::string& name);
    /// Pointer commands of tests/wayland/virtual_pointer.cpp, in output pixels.
    void Pointer(const std::string& command);

private:
    void Stop();

    std::string m_runtime_dir;
    pid_t m_sway { -1 };
    pid_t m_keyboard { -1 };
    pid_t m_pointer { -1 };
    FILE* m_pointer_in { nullptr };
    FILE* m_pointer_out { nullptr };
};

}
