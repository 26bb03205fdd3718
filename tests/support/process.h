// SPDX-License-Identifier: MIT
#pragma once
// Ending a process a test support fixture started.
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

/// The environment of a run: the variables given, and this process's sanitizer options,
/// so that a program the sanitized suite starts has its suppressions too. The pointers
/// are into `variables`, which must outlive them.
inline std::vector<char*> Environment(std::vector<std::string>& variables)
{
    for (char** variable = environ; *variable; ++variable) {
        std::string_view text(*variable);
        if (text.starts_with("ASAN_OPTIONS=") || text.starts_with("LSAN_OPTIONS=")
            || text.starts_with("UBSAN_OPTIONS="))
            variables.emplace_back(text);
    }
    std::vector<char*> env;
    for (std::string& variable : variables)
        env.push_back(variable.data());
    env.push_back(nullptr);
    return env;
}

/// Asks the process to end, waits up to `patience` for it, then kills it; reaped either way.
/// A process is signalled only until it is reaped: its number may be another's after that.
inline void EndProcess(pid_t& pid, std::chrono::milliseconds patience = std::chrono::seconds(2))
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + patience;
    bool reaped = false;
    while (!(reaped = waitpid(pid, nullptr, WNOHANG) != 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

}
