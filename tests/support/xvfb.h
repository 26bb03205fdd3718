// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// A private X server for tests: Xvfb on the first free display from :90 up,
// with jwm on it when asked. DISPLAY names it while the object lives.
// Throws std::runtime_error when the server or the manager doesn't come up.
class Xvfb {
public:
    struct Options {
        bool window_manager { false };
        std::string screen { "1920x1200x24" }; // Xvfb's WIDTHxHEIGHTxDEPTH
        // The server in an IPC namespace of its own, where it can't map the
        // clients' shared memory although it offers MIT-SHM. Needs root.
        bool separate_ipc_namespace { false };
        // More of Xvfb's own arguments: further screens, extensions.
        std::vector<std::string> extra_arguments {};
    };

    Xvfb();
    explicit Xvfb(const Options& options);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    /// Like ":90".
    const std::string& DisplayName() const { return m_display_name; }

private:
    bool StartServer(int number, const Options& options);
    void StartWindowManager();
    void Stop();

    std::string m_display_name;
    pid_t m_server { -1 };
    pid_t m_window_manager { -1 };
    std::string m_window_manager_config;
    std::optional<std::string> m_previous_display;
};

}
