// SPDX-License-Identifier: MIT
#pragma once

// The accessibility bus as a display sees it, the same on X11 and Wayland: told where
// the bus is, it joins it without ever holding the program still (DBusBusConnection),
// serves the windows' trees on it (AtspiAdapter), and drops it with one line when it
// does not answer or stops reading. A bus that never answered is tried again only at
// a new address; one that was joined and then stopped reading, or went, is tried again
// every k_retry_interval, so that it is joined again once it reads or has restarted.
// Each address that fails is said once. libdbus is loaded only once an address is told.

#include "platform/atspi/atspi_adapter.h"
#include "platform/backend.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>

namespace platform {

class DBusBusConnection;
struct DBusLibrary;

class AtspiBus {
public:
    using Report = std::function<void(std::string_view)>;
    enum class Change { Unchanged, Joined, Left };

    static constexpr std::chrono::seconds k_retry_interval { 5 };

    AtspiBus(AtspiAdapter::PostEvent post, Report report);
    ~AtspiBus();
    AtspiBus(const AtspiBus&) = delete;
    AtspiBus& operator=(const AtspiBus&) = delete;

    /// The name clients know the program by, for the next join.
    void SetApplicationName(std::string name) { m_application_name = std::move(name); }
    /// Where the bus now is; empty when nothing says. A new address is joined (the one
    /// joined is left for it); the one already joined or tried is left as it is.
    void SetAddress(const std::string& address);

    /// What to wait on: the bus's descriptor (-1 for none) and its events.
    pollfd Poll() const;
    /// When Service must run even if nothing comes.
    std::optional<Clock::time_point> Deadline() const;
    /// Reads, answers and writes what the socket allows, without waiting; says whether the
    /// bus was joined or left. On Joined the windows' trees are to be served again.
    Change Service(Clock::time_point now);

    /// A key the program is about to handle, offered first to the assistive technology's listeners
    /// (AtspiAdapter::OfferKey): the key to handle now, or none when it is held back.
    std::optional<Event> OfferKey(const Event& key, const AtspiKeyStroke& stroke, Clock::time_point now);

    /// The trees' server while the bus is joined, else null.
    AtspiAdapter* Adapter() const { return m_adapter.get(); }

private:
    void Join(Clock::time_point now);
    /// Drops the connection, letting the keys held for its listeners go to the program.
    void Drop();
    /// Says the failure of the address, unless it was said already.
    void Tell(const std::string& failure);

    AtspiAdapter::PostEvent m_post;
    Report m_report;
    std::string m_application_name;
    const DBusLibrary* m_dbus { nullptr };
    // The address joined or tried, and one told since, to be joined at the next Service.
    std::string m_address;
    std::optional<std::string> m_next_address;
    std::unique_ptr<DBusBusConnection> m_connection;
    std::unique_ptr<AtspiAdapter> m_adapter;
    // Set after a joined bus was dropped: when its address is tried again.
    std::optional<Clock::time_point> m_retry_at;
    bool m_retrying { false };
    // The addresses already said to have failed, the latest last; a few are kept.
    std::deque<std::string> m_told;
};

}
