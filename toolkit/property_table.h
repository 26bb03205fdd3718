// SPDX-License-Identifier: MIT
#pragma once

// The properties a form description may set on a class, as data. Each entry
// names a property, the type of value it takes (with its limits or its names)
// and the setter the value goes through; a class's table chains to its base's.
// The reader converts and checks a value by its entry; whatever else wants to
// know what a component has walks the same tables.

#include "toolkit/core/notify_event.h"
#include "toolkit/description/property_value.h"
#include "toolkit/graphics/colors.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

class TComponent;

namespace toolkit {

/// The values an integer property takes, and how the complaint about one outside them reads.
struct IntRange {
    enum class Wording {
        OutOfRange, // "<noun> <value> is out of range"
        MustBePositive, // "<noun> must be positive"
    };
    int min { INT_MIN };
    int max { INT_MAX };
    /// What the complaint calls the value; the property's name when empty.
    std::string_view noun {};
    Wording wording { Wording::OutOfRange };

    constexpr bool Contains(int value) const { return value >= min && value <= max; }
};

inline constexpr IntRange k_positive { 1, INT_MAX, {}, IntRange::Wording::MustBePositive };

/// An identifier a description may write for one value of an enumeration, or one member of a set.
struct NamedValue {
    std::string_view name;
    int value;
};

/// The types of value, each with the setter it is handed to once converted and, where the
/// class can say it, the getter that reads it back (null otherwise).
namespace property {

    struct Integer {
        void (*set)(TComponent&, int);
        int (*get)(const TComponent&);
        IntRange range;
    };
    struct Boolean {
        void (*set)(TComponent&, bool);
        bool (*get)(const TComponent&);
    };
    /// A name in the description's own syntax, such as a component's.
    struct Identifier {
        void (*set)(TComponent&, std::string);
        std::string (*get)(const TComponent&);
    };
    struct String {
        void (*set)(TComponent&, std::string);
        std::string (*get)(const TComponent&);
    };
    /// One of the named values.
    struct Enumeration {
        void (*set)(TComponent&, int);
        int (*get)(const TComponent&);
        std::span<const NamedValue> names;
    };
    /// Any of the named values, or'ed together.
    struct Set {
        void (*set)(TComponent&, unsigned);
        unsigned (*get)(const TComponent&);
        std::span<const NamedValue> names;
    };
    /// A colour by its name.
    struct Colour {
        void (*set)(TComponent&, TColor);
        TColor (*get)(const TComponent&);
    };
    /// Bytes that only their setter reads.
    struct Binary {
        void (*set)(TComponent&, std::span<const uint8_t>);
    };
    /// A handler of the form being read, by its name.
    struct Event {
        void (*set)(TComponent&, TNotifyEvent);
    };

}

using PropertyType
    = std::variant<property::Integer, property::Boolean, property::Identifier, property::String,
        property::Enumeration, property::Set, property::Colour, property::Binary, property::Event>;

struct Property {
    std::string_view name;
    PropertyType type;
};

/// A class's own properties, and its base's table for the rest.
struct PropertyTable {
    const PropertyTable* base;
    std::span<const Property> own;

    /// The entry of that name in this table or the nearest base's that has one; null when none has.
    const Property* Find(std::string_view name) const;
};

namespace property_detail {

    template<class> struct Target;
    template<class C, class R, class A> struct Target<R (C::*)(A)> {
        using Class = C;
        using Argument = std::remove_cvref_t<A>;
    };
    template<class C, class A> struct Target<void (*)(C&, A)> {
        using Class = C;
        using Argument = std::remove_cvref_t<A>;
    };
    template<class> struct Field;
    template<class C, class M> struct Field<M C::*> {
        using Class = C;
    };
    template<class> struct Source;
    template<class C, class R> struct Source<R (C::*)() const> {
        using Class = C;
    };
    template<class C, class R> struct Source<R (*)(const C&)> {
        using Class = C;
    };

    // Hands a converted value to a setter of the component's class: a member function, a
    // function taking the component first, or an event field. The entry sits in the table of
    // the setter's class or a subclass's, so the component is of that class.
    template<auto setter, class Value> void Apply(TComponent& component, Value value)
    {
        using Setter = decltype(setter);
        if constexpr (std::is_member_object_pointer_v<Setter>) {
            static_cast<typename Field<Setter>::Class&>(component).*setter = std::move(value);
        } else {
            using T = Target<Setter>;
            std::invoke(setter, static_cast<typename T::Class&>(component),
                static_cast<typename T::Argument>(std::move(value)));
        }
    }

    template<auto getter, class Value> Value Read(const TComponent& component)
    {
        using Class = typename Source<decltype(getter)>::Class;
        return static_cast<Value>(std::invoke(getter, static_cast<const Class&>(component)));
    }

    // The entry's getter: a const member function or a function taking the component, or none.
    template<auto getter, class Value> constexpr auto Getter() -> Value (*)(const TComponent&)
    {
        if constexpr (std::is_null_pointer_v<decltype(getter)>)
            return nullptr;
        else
            return &Read<getter, Value>;
    }

}

// The entries' typed adaptors, the setter first and the getter after it where there is one:
// Int<&TTrackBar::SetMax, &TTrackBar::Max>(), Int<&TControl::SetLeft, &TControl::Left>(k_coordinate_range).

template<auto setter, auto getter = nullptr> constexpr PropertyType Int(IntRange range = {})
{
    return property::Integer { &property_detail::Apply<setter, int>, property_detail::Getter<getter, int>(),
        range };
}
template<auto setter, auto getter = nullptr> constexpr PropertyType Bool()
{
    return property::Boolean { &property_detail::Apply<setter, bool>,
        property_detail::Getter<getter, bool>() };
}
template<auto setter, auto getter = nullptr> constexpr PropertyType Ident()
{
    return property::Identifier { &property_detail::Apply<setter, std::string>,
        property_detail::Getter<getter, std::string>() };
}
template<auto setter, auto getter = nullptr> constexpr PropertyType Text()
{
    return property::String { &property_detail::Apply<setter, std::string>,
        property_detail::Getter<getter, std::string>() };
}
template<auto setter, auto getter = nullptr> constexpr PropertyType Enum(std::span<const NamedValue> names)
{
    return property::Enumeration { &property_detail::Apply<setter, int>,
        property_detail::Getter<getter, int>(), names };
}
template<auto setter, auto getter = nullptr> constexpr PropertyType SetOf(std::span<const NamedValue> names)
{
    return property::Set { &property_detail::Apply<setter, unsigned>,
        property_detail::Getter<getter, unsigned>(), names };
}
template<auto setter, auto getter = nullptr> constexpr PropertyType Colour()
{
    return property::Colour { &property_detail::Apply<setter, TColor>,
        property_detail::Getter<getter, TColor>() };
}
template<auto setter> constexpr PropertyType Bytes()
{
    return property::Binary { &property_detail::Apply<setter, std::span<const uint8_t>> };
}
template<auto field> constexpr PropertyType Event()
{
    return property::Event { &property_detail::Apply<field, TNotifyEvent> };
}

/// The property's value on the component as a description would store it; none for a property
/// that cannot be read back (binary data, events, a setter without a getter).
std::optional<PropertyValue> StoredValue(const TComponent& component, const Property& property);

}
