// SPDX-License-Identifier: MIT
#pragma once

// One connection to a message bus, whose life never holds the program's one thread:
// the connect runs on a thread of its own (a socket whose backlog is full, or a TCP
// peer that does not answer, would block it), the registration's Hello is sent and
// its answer read as it comes, and writes go out as the socket takes them. Each
// wait on the outside has a deadline; a bus that misses one, or stops reading what
// is sent to it, fails with a line that says so.

#include "platform/backend.h"

#include <memory>
#include <optional>
#include <poll.h>
#include <string>

struct DBusConnection;

namespace platform {

struct DBusLibrary;

class DBusBusConnection {
public:
    /// Closed: a joined bus ended the connection (it stopped, or restarted), which is no fault.
    enum class State { Joining, Joined, Failed, Closed };

    /// How long the connect and the Hello's answer may take.
    static constexpr std::chrono::seconds k_join_deadline { 5 };
    /// A bus that has not taken what was sent to it for this long has stopped reading.
    static constexpr std::chrono::seconds k_write_deadline { 5 };
    /// The most that may wait to be sent, in bytes: a bus that lets more gather has stopped reading.
    static constexpr long k_outgoing_limit = 4L << 20;

    /// Starts joining the bus at the address; what the bus is for names it in failures.
    DBusBusConnection(const DBusLibrary& dbus, std::string address, std::string what, Clock::time_point now);
    ~DBusBusConnection();
    DBusBusConnection(const DBusBusConnection&) = delete;
    DBusBusConnection& operator=(const DBusBusConnection&) = delete;

    /// Reads and writes what the socket allows without waiting, and moves on the join.
    State Advance(Clock::time_point now);
    State Current() const { return m_state; }
    /// Why it failed, in one line naming the bus and its address.
    const std::string& Failure() const { return m_failure; }
    const std::string& Address() const { return m_address; }
    /// The registered connection, once joined; its messages are its owner's to read.
    DBusConnection* Connection() const { return m_state == State::Joined ? m_connection : nullptr; }

    /// What to wait on for this connection: its descriptor (-1 for none) and events.
    pollfd Poll() const;
    /// When Advance must run again even if nothing comes.
    std::optional<Clock::time_point> Deadline() const;

private:
    struct Connecting;

    void Fail(const std::string& why);
    void TakeConnection(Clock::time_point now);
    void SendHello();
    void ReadHelloAnswer();
    void CheckWrites(Clock::time_point now);

    const DBusLibrary& m_dbus;
    std::string m_address;
    std::string m_what;
    State m_state { State::Joining };
    std::string m_failure;
    std::shared_ptr<Connecting> m_connecting;
    DBusConnection* m_connection { nullptr };
    Clock::time_point m_join_deadline;
    uint32_t m_hello_serial { 0 };
    // Since when something has waited to be sent; unset while nothing waits.
    std::optional<Clock::time_point> m_waiting_since;
};

}
