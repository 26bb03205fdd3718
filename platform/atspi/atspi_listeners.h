// SPDX-License-Identifier: MIT
#pragma once

// Who listens on the accessibility bus, as the registry tells it: the events clients have
// registered for, and the keystroke listeners. An event is sent only when a registration
// covers it, as at-spi matches them: the registered name's parts (category, kind, detail,
// split at ':') each equal the event's, up to the first part left empty, so that
// "object:" and "object:property-change" both cover "object:property-change:accessible-value";
// case and hyphens aside, as the registry tells them spelt "Object:PropertyChange:AccessibleValue".

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

/// Whether an event registered as `registered` covers the event named `event`.
bool AtspiEventCovers(std::string_view registered, std::string_view event);

/// An event's name as clients register for it, from its signal: "Event.Object" and
/// "PropertyChange" with detail "accessible-value" make "object:property-change:accessible-value".
std::string AtspiEventName(std::string_view interface, std::string_view member, std::string_view detail);

class AtspiListeners {
public:
    void AddEvent(const std::string& client, const std::string& event) { m_events.emplace(client, event); }
    void RemoveEvent(const std::string& client, const std::string& event);
    void AddKeystrokes(const std::string& client, const std::string& path)
    {
        m_keystrokes.emplace(client, path);
    }
    void RemoveKeystrokes(const std::string& client, const std::string& path);
    /// A client that left the bus listens no more.
    void RemoveClient(const std::string& client);

    bool Wants(std::string_view event) const;
    bool AnyEvents() const { return !m_events.empty(); }
    bool AnyKeystrokes() const { return !m_keystrokes.empty(); }

private:
    // By client; one registered twice stays until it is removed twice.
    std::multiset<std::pair<std::string, std::string>> m_events;
    std::multiset<std::pair<std::string, std::string>> m_keystrokes;
};

}
