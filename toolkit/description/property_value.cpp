// SPDX-License-Identifier: MIT
#include "toolkit/description/property_value.h"

#include "toolkit/description/description_error.h"

#include <limits>

// Each constructor sets the kind that matches what it stores, and each accessor below checks that
// kind before use.
PropertyValue::PropertyValue(Kind kind, int line, std::string text)
    : m_kind(kind)
    , m_line(line)
    , m_text(std::move(text))
{
}

PropertyValue::PropertyValue(int line, int64_t integer)
    : m_kind(Kind::Integer)
    , m_line(line)
    , m_integer(integer)
{
}

PropertyValue::PropertyValue(int line, std::vector<std::string> set)
    : m_kind(Kind::Set)
    , m_line(line)
    , m_set(std::move(set))
{
}

PropertyValue::PropertyValue(int line, std::vector<uint8_t> binary)
    : m_kind(Kind::Binary)
    , m_line(line)
    , m_binary(std::move(binary))
{
}

// Reports at the value's line under its source name, so a fault found while applying a property
// points into the text.
void PropertyValue::Fail(const std::string& what) const
{
    throw toolkit::DescriptionError(m_source, m_line, what);
}

// The message names the property and what it needs, for example "needs an integer".
void PropertyValue::Expect(Kind kind, const char* expected) const
{
    if (m_kind != kind)
        Fail(m_property + " needs " + expected);
}

// Turns one set member into an identifier value that carries the set's line, source and property
// name, so errors about a member point where the set stands.
PropertyValue PropertyValue::Element(const std::string& identifier) const
{
    PropertyValue element(Kind::Identifier, m_line, identifier);
    element.m_source = m_source;
    element.m_property = m_property;
    return element;
}

int PropertyValue::Integer() const
{
    Expect(Kind::Integer, "an integer");
    // The stored value has 64 bits but the result is an int: 3000000000 is above 2147483647 and
    // fails.
    if (m_integer < std::numeric_limits<int>::min() || m_integer > std::numeric_limits<int>::max())
        Fail("the integer " + std::to_string(m_integer) + " is out of range");
    return int(m_integer);
}

bool PropertyValue::Boolean() const
{
    Expect(Kind::Identifier, "True or False");
    // The match is exact and case-sensitive, so true or FALSE fails.
    if (m_text == "True")
        return true;
    if (m_text == "False")
        return false;
    Fail(m_property + " needs True or False, not \"" + m_text + "\"");
}

const std::string& PropertyValue::Identifier() const
{
    Expect(Kind::Identifier, "an identifier");
    return m_text;
}

const std::string& PropertyValue::String() const
{
    Expect(Kind::String, "a string");
    return m_text;
}

const std::vector<std::string>& PropertyValue::SetItems() const
{
    Expect(Kind::Set, "a set");
    return m_set;
}

std::span<const uint8_t> PropertyValue::Binary() const
{
    Expect(Kind::Binary, "binary data");
    // The span views the value's own bytes and is good only as long as the value lives.
    return m_binary;
}

TNotifyEvent PropertyValue::Event() const
{
    const std::string& name = Identifier();
    // Without a lookup every name fails, and a lookup that returns an empty function fails the
    // same way.
    TNotifyEvent handler = m_lookup ? m_lookup(name) : TNotifyEvent {};
    if (!handler)
        Fail("the form has no handler \"" + name + "\"");
    return handler;
}
