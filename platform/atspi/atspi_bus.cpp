// SPDX-License-Identifier: MIT
#include "platform/atspi/atspi_bus.h"

#include "platform/atspi/dbus_bus_connection.h"
#include "platform/atspi/dbus_library.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

    // Enough for the buses a desktop really has; a client rewriting the address with ever new
    // ones gets a line for each new one, and the memory of them stays small.
    constexpr size_t k_told_kept = 16;

}

AtspiBus::AtspiBus(AtspiAdapter::PostEvent post, Report report)
    : m_post(std::move(post))
    , m_report(std::move(report))
{
}

AtspiBus::~AtspiBus()
{
    // The adapter's filter goes before its connection.
    m_adapter.reset();
    m_connection.reset();
}

void AtspiBus::SetAddress(const std::string& address)
{
    if (address.empty() || address == m_address)
        return;
    m_next_address = address;
}

pollfd AtspiBus::Poll() const
{
    return m_connection ? m_connection->Poll() : pollfd { -1, 0, 0 };
}

std::optional<Clock::time_point> AtspiBus::Deadline() const
{
    std::optional<Clock::time_point> deadline = m_retry_at;
    if (m_next_address)
        return Clock::time_point::min();
    auto take = [&](std::optional<Clock::time_point> due) {
        if (due && (!deadline || *due < *deadline))
            deadline = due;
    };
    if (m_connection)
        take(m_connection->Deadline());
    if (m_adapter)
        take(m_adapter->KeyDeadline());
    return deadline;
}

AtspiBus::Change AtspiBus::Service(Clock::time_point now)
{
    Change change = Change::Unchanged;
    if (m_next_address) {
        change = m_adapter ? Change::Left : Change::Unchanged;
        Drop();
        m_address = *std::exchange(m_next_address, std::nullopt);
        m_retry_at.reset();
        m_retrying = false;
        Join(now);
    } else if (m_retry_at && now >= *m_retry_at) {
        m_retry_at.reset();
        m_retrying = true;
        Join(now);
    }
    if (!m_connection)
        return change;
    switch (m_connection->Advance(now)) {
    case DBusBusConnection::State::Joining:
        return change;
    case DBusBusConnection::State::Joined:
        if (!m_adapter) {
            m_adapter = std::make_unique<AtspiAdapter>(
                *m_dbus, m_connection->Connection(), m_application_name, m_post);
            // Joined, a later failure at this address is news again.
            std::erase(m_told, m_address);
            m_retrying = false;
            change = Change::Joined;
        }
        if (m_adapter->Dispatch()) {
            m_adapter->ReleaseKeys(now);
            return change;
        }
        // The bus said it is going: left as one that closed the connection.
        break;
    case DBusBusConnection::State::Failed:
        if (!m_retrying)
            Tell(m_connection->Failure());
        break;
    case DBusBusConnection::State::Closed:
        break;
    }
    // A bus that was joined, or is being tried again after it was, is tried again later;
    // one that never answered only at a new address.
    if (m_adapter || m_retrying)
        m_retry_at = now + k_retry_interval;
    if (m_adapter)
        change = Change::Left;
    Drop();
    return change;
}

void AtspiBus::Drop()
{
    if (m_adapter)
        m_adapter->ReleaseAllKeys();
    m_adapter.reset();
    m_connection.reset();
}

std::optional<Event> AtspiBus::OfferKey(const Event& key, const AtspiKeyStroke& stroke, Clock::time_point now)
{
    return m_adapter ? m_adapter->OfferKey(key, stroke, now) : std::optional<Event>(key);
}

void AtspiBus::Join(Clock::time_point now)
{
    if (!m_dbus) {
        std::string failure;
        m_dbus = DBusLibrary::Get(failure);
        if (!m_dbus) {
            Tell(failure);
            return;
        }
    }
    m_connection = std::make_unique<DBusBusConnection>(*m_dbus, m_address, "accessibility bus", now);
}

void AtspiBus::Tell(const std::string& failure)
{
    if (std::find(m_told.begin(), m_told.end(), m_address) != m_told.end())
        return;
    m_told.push_back(m_address);
    if (m_told.size() > k_told_kept)
        m_told.pop_front();
    if (m_report)
        m_report(failure);
}

}
