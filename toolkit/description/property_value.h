// SPDX-License-Identifier: MIT
#pragma once

// One value read from a form description, with the line it came from so that
// every complaint about it can say where it stands.

#include "toolkit/core/notify_event.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PropertyValue {
public:
    enum class Kind { Integer, Identifier, String, Set, Binary };

    using HandlerLookup = std::function<TNotifyEvent(std::string_view name)>;

    PropertyValue(Kind kind, int line, std::string text);
    PropertyValue(int line, int64_t integer);
    PropertyValue(int line, std::vector<std::string> set);
    PropertyValue(int line, std::vector<uint8_t> binary);

    /// Each accessor throws Exception naming the line when the value is of another kind.
    int Integer() const;
    bool Boolean() const;
    const std::string& Identifier() const;
    const std::string& String() const;
    const std::vector<std::string>& SetItems() const;
    std::span<const uint8_t> Binary() const;
    /// The handler the identifier names, resolved against the form being read.
    TNotifyEvent Event() const;

    /// The enumerator the identifier names among the given ones.
    template<class E> E Enum(std::initializer_list<std::pair<std::string_view, E>> names) const
    {
        for (const auto& [name, value] : names) {
            if (name == Identifier())
                return value;
        }
        Fail("unknown value \"" + Identifier() + "\"");
    }

    [[noreturn]] void Fail(const std::string& what) const;

    void SetHandlerLookup(HandlerLookup lookup) { m_lookup = std::move(lookup); }
    /// Names the description and the property, for the messages.
    void SetContext(std::string source, std::string property)
    {
        m_source = std::move(source);
        m_property = std::move(property);
    }
    /// A value of the same context, for the elements of a set.
    PropertyValue Element(const std::string& identifier) const;

private:
    void Expect(Kind kind, const char* expected) const;

    Kind m_kind;
    int m_line;
    std::string m_text;
    int64_t m_integer { 0 };
    std::vector<std::string> m_set;
    std::vector<uint8_t> m_binary;
    HandlerLookup m_lookup;
    std::string m_source;
    std::string m_property;
};
