// SPDX-License-Identifier: MIT
#pragma once

// Where a session without an X root window finds its accessibility bus: on the
// session bus, the bus launcher owns org.a11y.Bus while it runs and tells the
// address when asked. The owner's changes are watched, so that a launcher
// started later, or again, is found. Asking never starts one: the request
// carries no auto-start, and only a running launcher answers.

#include <memory>
#include <string>

struct DBusConnection;

namespace platform {

struct DBusLibrary;

class AtspiSessionWatch {
public:
    /// Watches the session bus of DBUS_SESSION_BUS_ADDRESS. Without that variable, null and
    /// no library loaded; null, saying why, when the bus cannot be joined.
    static std::unique_ptr<AtspiSessionWatch> Open(std::string& failure);
    ~AtspiSessionWatch();
    AtspiSessionWatch(const AtspiSessionWatch&) = delete;
    AtspiSessionWatch& operator=(const AtspiSessionWatch&) = delete;

    /// The connection's descriptor, to wait on for reading.
    int Fd() const;
    /// Reads what came; true when the launcher came or went since the last look.
    bool Dispatch();
    /// False once the session bus is gone.
    bool Connected() const;
    /// The accessibility bus's address from the running launcher; empty when none runs.
    std::string Address();

private:
    AtspiSessionWatch(const DBusLibrary& dbus, DBusConnection* connection);

    const DBusLibrary& m_dbus;
    DBusConnection* m_connection;
};

}
