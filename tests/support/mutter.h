// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/screenshot.h"

#include <cstdio>
#include <string>
#include <sys/types.h>

namespace test_support {

// A private headless mutter for tests, a compositor that draws no frames around its windows,
// with its own session bus, PipeWire and WirePlumber in a runtime folder of its own. It is
// driven and read back through its remote desktop and screen cast services by one helper
// process (the driver) that lives as long as it does: mutter drops the input devices when
// their caller goes. While the object lives WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
// DBUS_SESSION_BUS_ADDRESS name it and DISPLAY is unset. Throws std::runtime_error when it
// does not come up.
class Mutter {
public:
    static constexpr int k_width = 1280;
    static constexpr int k_height = 1024;

    /// The driver is tests/wayland/mutter_driver.py.
    explicit Mutter(const std::string& driver);
    ~Mutter();
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    /// The monitor's pixels once mutter has stopped sending new frames for a moment.
    Screenshot Shot();
    /// A key by its keysym name (Home, End, Left, ...), or keys held together (Alt_L+Tab).
    void Key(const std::string& name);
    void Move(int x, int y);
    /// A click of the left button at a point of the monitor.
    void Click(int x, int y);

    /// What PipeWire, WirePlumber and mutter printed so far, each under a heading: for a failed
    /// test's output, as they are gone with the runtime folder once the object is.
    std::string Logs() const;

private:
    std::string LogPath(const std::string& program) const;
    /// One command to the driver; throws with the driver's reason when it fails.
    void Command(const std::string& command);
    void Stop();

    std::string m_runtime_dir;
    pid_t m_bus { -1 };
    pid_t m_pipewire { -1 };
    pid_t m_wireplumber { -1 };
    pid_t m_mutter { -1 };
    pid_t m_driver { -1 };
    FILE* m_driver_in { nullptr };
    FILE* m_driver_out { nullptr };
};

}
