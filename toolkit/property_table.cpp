// SPDX-License-Identifier: MIT
#include "toolkit/property_table.h"

#include "toolkit/core/overloaded.h"

namespace toolkit {

namespace {

    PropertyValue Stored(PropertyValue::Kind kind, std::string text)
    {
        return { .kind = kind, .text = std::move(text) };
    }

    PropertyValue Stored(int64_t integer)
    {
        return { .kind = PropertyValue::Kind::Integer, .integer = integer };
    }

}

// Each table's own entries are searched before its base's, so a subclass entry hides a base entry
// of the same name; within one table, the first match in order wins.
const Property* PropertyTable::Find(std::string_view name) const
{
    for (const PropertyTable* table = this; table; table = table->base) {
        for (const Property& property : table->own) {
            if (property.name == name)
                return &property;
        }
    }
    return nullptr;
}

std::optional<PropertyValue> StoredValue(const TComponent& component, const Property& property)
{
    using Kind = PropertyValue::Kind;
    // Every typed case shares this: a null getter means the class cannot report the value, so the
    // result is none instead of a guessed default.
    auto read = [&component](auto get, auto convert) -> std::optional<PropertyValue> {
        if (!get)
            return std::nullopt;
        return convert(get(component));
    };
    // std::visit picks the lambda for the entry's type. Binary data and events have no getter, so
    // they always yield none.
    return std::visit(
        Overloaded {
            [&](const property::Integer& p) { return read(p.get, [](int value) { return Stored(value); }); },
            [&](const property::Boolean& p) {
                // Booleans are stored as the identifiers True or False.
                return read(
                    p.get, [](bool value) { return Stored(Kind::Identifier, value ? "True" : "False"); });
            },
            [&](const property::Identifier& p) {
                return read(
                    p.get, [](std::string value) { return Stored(Kind::Identifier, std::move(value)); });
            },
            [&](const property::String& p) {
                return read(p.get, [](std::string value) { return Stored(Kind::String, std::move(value)); });
            },
            [&](const property::Enumeration& p) {
                // A value that no name covers falls back to its number; with names only for 0 and
                // 1, a value of 3 is stored as the integer 3.
                return read(p.get, [&p](int value) {
                    for (const NamedValue& named : p.names) {
                        if (named.value == value)
                            return Stored(Kind::Identifier, std::string(named.name));
                    }
                    return Stored(value);
                });
            },
            [&](const property::Set& p) {
                // A member is listed when its bits share at least one bit with the value, so a
                // member whose value is 0 is never listed. With A=1, B=2 and C=4, a value of 5
                // stores [A, C].
                return read(p.get, [&p](unsigned value) {
                    PropertyValue set { .kind = Kind::Set };
                    for (const NamedValue& named : p.names) {
                        if (value & unsigned(named.value))
                            set.items.emplace_back(named.name);
                    }
                    return set;
                });
            },
            [&](const property::Colour& p) {
                // A colour that ColorName knows is stored by its name, and any other colour by its
                // number.
                return read(p.get, [](TColor value) {
                    std::optional<std::string_view> name = ColorName(value);
                    return name ? Stored(Kind::Identifier, std::string(*name)) : Stored(value);
                });
            },
            [](const property::Binary&) -> std::optional<PropertyValue> { return std::nullopt; },
            [](const property::Event&) -> std::optional<PropertyValue> { return std::nullopt; },
        },
        property.type);
}

}
