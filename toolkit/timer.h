// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

/// A timer on the event loop: the callback runs first after `first`,
/// then every `repeat`, until Stop() or destruction.
class TRepeatTimer {
public:
    TRepeatTimer() = default;
    ~TRepeatTimer() { Stop(); }
    TRepeatTimer(const TRepeatTimer&) = delete;
    TRepeatTimer& operator=(const TRepeatTimer&) = delete;

    void Start(
        std::chrono::milliseconds first, std::chrono::milliseconds repeat, std::function<void()> callback);
    void Stop();
    bool Running() const { return m_id != 0; }

private:
    int m_id { 0 };
};
