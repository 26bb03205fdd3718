// SPDX-License-Identifier: MIT
#pragma once

// Where a session without an X root window finds its accessibility bus: on the
// session bus, the bus launcher owns org.a11y.Bus while it runs and tells the
// address when asked. The owner's changes are watched, so that a launcher
// started later, or again, is found. Asking never starts one: the request
// carries no auto-start, and only a running launcher answers. Nothing here waits:
// the session bus is joined as DBusBusConnection joins, and the launcher's answer
// is read when it comes, or forgotten after k_answer_deadline.

#include "platform/backend.h"

#include <memory>
#include <optional>
#include <poll.h>
#include <string>

namespace platform {

class DBusBusConnection;
struct DBusLibrary;

class AtspiSessionWatch {
public:
    /// The launcher answers from its own loop at once; one that does not is not waited for.
    static constexpr std::chrono::seconds k_answer_deadline { 5 };

    /// Starts watching the session bus of DBUS_SESSION_BUS_ADDRESS. Without that variable,
    /// null and no library loaded; null, saying why, when libdbus cannot be loaded.
    static std::unique_ptr<AtspiSessionWatch> Open(Clock::time_point now, std::string& failure);
    ~AtspiSessionWatch();
    AtspiSessionWatch(const AtspiSessionWatch&) = delete;
    AtspiSessionWatch& operator=(const AtspiSessionWatch&) = delete;

    /// What to wait on: the session bus's descriptor (-1 for none) and its events.
    pollfd Poll() const;
    /// When Service must run even if nothing comes.
    std::optional<Clock::time_point> Deadline() const;
    /// Reads and writes what the socket allows, without waiting: the address the running
    /// launcher told, when it told one since the last look (empty when none runs).
    std::optional<std::string> Service(Clock::time_point now);
    /// False once the session bus is gone, or could not be joined.
    bool Connected() const;
    /// Why the session bus could not be joined, in one line; empty when it closed as buses do.
    std::string Failure() const;

private:
    AtspiSessionWatch(const DBusLibrary& dbus, std::unique_ptr<DBusBusConnection> connection);
    void AskAddress(Clock::time_point now);
    std::optional<std::string> ReadAnswers(Clock::time_point now);

    const DBusLibrary& m_dbus;
    std::unique_ptr<DBusBusConnection> m_connection;
    bool m_watching { false };
    // The question to the launcher waiting for its answer, by serial (0 for none).
    uint32_t m_question { 0 };
    Clock::time_point m_question_deadline;
};

}
