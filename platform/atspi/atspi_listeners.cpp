// SPDX-License-Identifier: MIT
#include "platform/atspi/atspi_listeners.h"

#include <cctype>

namespace platform {

namespace {

    // The part of a name before the next ':', which is taken off it.
    std::string_view TakePart(std::string_view& name)
    {
        // When no ':' is left the whole rest is the part and the name becomes empty, so "object:"
        // yields "object" and then "", and a name without ':' yields itself and then "".
        size_t colon = name.find(':');
        std::string_view part = name.substr(0, colon);
        name = colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
        return part;
    }

    // The registry tells names in its own spelling ("Object:PropertyChange:AccessibleValue"),
    // clients register them in theirs ("object:property-change:accessible-value"): a part is the
    // same in both when it is, but for case and hyphens.
    bool SamePart(std::string_view a, std::string_view b)
    {
        // Yields each character lowercased with hyphens skipped, and -1 at the end, so
        // "PropertyChange" and "property-change" both give p, r, o, p, e, r, t, y, c, h, a, n, g,
        // e.
        auto next = [](std::string_view& s) {
            while (!s.empty() && s.front() == '-')
                s.remove_prefix(1);
            if (s.empty())
                return -1;
            int c = std::tolower(uint8_t(s.front()));
            s.remove_prefix(1);
            return c;
        };
        // The parts are the same only when both run out at the same step; if one ends first, -1
        // meets a character and the comparison fails.
        for (;;) {
            int x = next(a), y = next(b);
            if (x != y)
                return false;
            if (x < 0)
                return true;
        }
    }

    // Only one matching entry is taken out, so a pair added twice is still there after a single
    // removal.
    void Erase(std::multiset<std::pair<std::string, std::string>>& set, const std::string& client,
        const std::string& name)
    {
        if (auto found = set.find({ client, name }); found != set.end())
            set.erase(found);
    }

}

// Example: "object:" against "object:property-change:accessible-value": "object" matches, the
// second wanted part is empty, so it covers. An empty registration covers every event.
bool AtspiEventCovers(std::string_view registered, std::string_view event)
{
    // Three parts at most; a detail may hold ':' itself.
    for (int part = 0; part < 3; ++part) {
        std::string_view wanted = part < 2 ? TakePart(registered) : registered;
        std::string_view given = part < 2 ? TakePart(event) : event;
        // An empty part in the registration covers whatever the event has from here on, including
        // nothing.
        if (wanted.empty())
            return true;
        if (!SamePart(wanted, given))
            return false;
    }
    // All three parts matched, and the third part compared the whole of each remaining text.
    return true;
}

std::string AtspiEventName(std::string_view interface, std::string_view member, std::string_view detail)
{
    std::string name;
    // With no '.', rfind gives npos and npos + 1 wraps to 0, so the whole interface is used;
    // "Event.Object" gives "object".
    for (char c : interface.substr(interface.rfind('.') + 1))
        name += char(std::tolower(uint8_t(c)));
    name += ':';
    // A hyphen goes before every uppercase letter except the first, so "PropertyChange" gives
    // "property-change".
    for (size_t i = 0; i < member.size(); ++i) {
        if (std::isupper(uint8_t(member[i])) && i > 0)
            name += '-';
        name += char(std::tolower(uint8_t(member[i])));
    }
    name += ':';
    // The detail is added as given; an empty detail leaves the name ending in ':'.
    name += detail;
    return name;
}

void AtspiListeners::RemoveEvent(const std::string& client, const std::string& event)
{
    Erase(m_events, client, event);
}

void AtspiListeners::RemoveKeystrokes(const std::string& client, const std::string& path)
{
    Erase(m_keystrokes, client, path);
}

void AtspiListeners::RemoveClient(const std::string& client)
{
    std::erase_if(m_events, [&](const auto& entry) { return entry.first == client; });
    std::erase_if(m_keystrokes, [&](const auto& entry) { return entry.first == client; });
}

// Checks every registration of every client and stops at the first one that covers the event.
bool AtspiListeners::Wants(std::string_view event) const
{
    for (const auto& [client, registered] : m_events) {
        if (AtspiEventCovers(registered, event))
            return true;
    }
    return false;
}

}
