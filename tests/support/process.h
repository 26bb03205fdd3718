// SPDX-License-Identifier: MIT
#pragma once
// Ending a process a test support fixture started.
#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

namespace test_support {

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
