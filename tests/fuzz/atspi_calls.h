// SPDX-License-Identifier: MIT
#pragma once

// What the AT-SPI adapter's target does with an input, shared with the test that runs the kept
// findings again: the input is a run of calls, each handed to the adapter as the bus would
// deliver it (tests/support/atspi_loopback.h), and each must be answered or passed on without
// a crash, a sanitizer's finding or one of libdbus's own checks failing.
//
// A call is either a whole message, 0xFF, a two-byte length (high byte first) and that many
// bytes of D-Bus wire format, read by libdbus itself; or a byte each for the object, the
// interface and the member (indexes into the names below), a byte whose low three bits count
// the arguments, and the arguments, each a type byte and its value:
//   0 int32, 1 uint32 (4 bytes, little-endian), 2 double (8 bytes, any bit pattern: NaN and
//   the infinities too), 3 string (a byte indexing the names), 4 a variant holding a double,
//   5 a variant holding an int32, 6 a boolean (1 byte). An input that ends early ends the call.

#include "tests/support/atspi_loopback.h"

#include <cstring>
#include <iterator>
#include <span>

namespace fuzz {

namespace atspi_calls {

    constexpr const char* k_paths[] = {
        "/org/a11y/atspi/accessible/root",
        "/org/a11y/atspi/accessible/1",
        "/org/a11y/atspi/accessible/2",
        "/org/a11y/atspi/accessible/3",
        "/org/a11y/atspi/accessible/4",
        "/org/a11y/atspi/accessible/5",
        "/org/a11y/atspi/accessible/18446744073709551615",
        "/org/a11y/atspi/accessible/01",
        "/org/a11y/atspi/null",
        "/org/a11y/atspi/cache",
        "/org/a11y/atspi",
        "/elsewhere",
    };
    // Null: a call that names no interface.
    constexpr const char* k_interfaces[] = {
        nullptr,
        "org.a11y.atspi.Accessible",
        "org.a11y.atspi.Application",
        "org.a11y.atspi.Component",
        "org.a11y.atspi.Value",
        "org.a11y.atspi.Text",
        "org.a11y.atspi.Cache",
        "org.freedesktop.DBus.Properties",
        "org.freedesktop.DBus.Introspectable",
        "org.a11y.atspi.Socket",
    };
    constexpr const char* k_members[] = {
        "GetChildren",
        "GetChildAtIndex",
        "GetIndexInParent",
        "GetRole",
        "GetRoleName",
        "GetLocalizedRoleName",
        "GetState",
        "GetAttributes",
        "GetRelationSet",
        "GetApplication",
        "GetInterfaces",
        "GetLocale",
        "GetApplicationBusAddress",
        "GetExtents",
        "GetPosition",
        "GetSize",
        "Contains",
        "GetAccessibleAtPoint",
        "GetLayer",
        "GetMDIZOrder",
        "GetAlpha",
        "GrabFocus",
        "GetText",
        "GetCharacterAtOffset",
        "GetStringAtOffset",
        "GetTextAtOffset",
        "GetNSelections",
        "GetAttributeRun",
        "GetDefaultAttributes",
        "GetDefaultAttributeSet",
        "GetItems",
        "Get",
        "GetAll",
        "Set",
        "Introspect",
        "Embed",
        "Unknown",
    };
    // The strings a call may carry: the interfaces and properties a client names, and others.
    constexpr const char* k_strings[] = {
        "",
        "org.a11y.atspi.Accessible",
        "org.a11y.atspi.Application",
        "org.a11y.atspi.Value",
        "org.a11y.atspi.Text",
        "org.a11y.atspi.Component",
        "Name",
        "Description",
        "Parent",
        "ChildCount",
        "Locale",
        "AccessibleId",
        "ToolkitName",
        "Version",
        "AtspiVersion",
        "Id",
        "MinimumValue",
        "MaximumValue",
        "MinimumIncrement",
        "CurrentValue",
        "CharacterCount",
        "CaretOffset",
        "트랙바",
    };

    template<class Table> const char* Pick(const Table& table, uint8_t index)
    {
        return table[index % std::size(table)];
    }

    // The input, read from the front; past its end every read is zeros and AtEnd says so.
    class Input {
    public:
        explicit Input(std::span<const uint8_t> bytes)
            : m_bytes(bytes)
        {
        }
        bool AtEnd() const { return m_at >= m_bytes.size(); }
        uint8_t Byte() { return AtEnd() ? 0 : m_bytes[m_at++]; }
        void Bytes(void* out, size_t count)
        {
            auto* to = static_cast<uint8_t*>(out);
            for (size_t i = 0; i < count; ++i)
                to[i] = Byte();
        }
        std::span<const uint8_t> Take(size_t count)
        {
            size_t from = std::min(m_at, m_bytes.size());
            size_t taken = std::min(count, m_bytes.size() - from);
            m_at = from + taken;
            return m_bytes.subspan(from, taken);
        }

    private:
        std::span<const uint8_t> m_bytes;
        size_t m_at { 0 };
    };

    template<class T> T Value(Input& in)
    {
        T value {};
        in.Bytes(&value, sizeof value);
        return value;
    }

    void AppendArgument(DBusMessageIter& iter, Input& in)
    {
        auto variant = [&](int type, const void* value) {
            const char signature[] = { char(type), 0 };
            DBusMessageIter inner;
            dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, signature, &inner);
            dbus_message_iter_append_basic(&inner, type, value);
            dbus_message_iter_close_container(&iter, &inner);
        };
        switch (in.Byte() % 7) {
        case 0: {
            auto value = Value<int32_t>(in);
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &value);
            break;
        }
        case 1: {
            auto value = Value<uint32_t>(in);
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &value);
            break;
        }
        case 2: {
            auto value = Value<double>(in);
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_DOUBLE, &value);
            break;
        }
        case 3: {
            const char* value = Pick(k_strings, in.Byte());
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &value);
            break;
        }
        case 4: {
            auto value = Value<double>(in);
            variant(DBUS_TYPE_DOUBLE, &value);
            break;
        }
        case 5: {
            auto value = Value<int32_t>(in);
            variant(DBUS_TYPE_INT32, &value);
            break;
        }
        default: {
            dbus_bool_t value = in.Byte() & 1;
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_BOOLEAN, &value);
            break;
        }
        }
    }

    // The next call, or null where the input holds none (a whole message libdbus refuses).
    DBusMessage* NextCall(Input& in)
    {
        uint8_t first = in.Byte();
        if (first == 0xFF) {
            size_t length = size_t(in.Byte()) << 8;
            length |= in.Byte();
            std::span<const uint8_t> wire = in.Take(length);
            DBusError error;
            dbus_error_init(&error);
            DBusMessage* message = dbus_message_demarshal(
                reinterpret_cast<const char*>(wire.data()), int(wire.size()), &error);
            dbus_error_free(&error);
            return message;
        }
        DBusMessage* call = test_support::AtspiLoopback::Call(
            Pick(k_paths, first), Pick(k_interfaces, in.Byte()), Pick(k_members, in.Byte()));
        DBusMessageIter iter;
        dbus_message_iter_init_append(call, &iter);
        for (int count = in.Byte() & 7; count > 0 && !in.AtEnd(); --count)
            AppendArgument(iter, in);
        return call;
    }

}

/// Each call of the input answered by an adapter serving the test tree.
inline void AnswerAsAccessibilityBus(std::span<const uint8_t> input)
{
    test_support::AtspiLoopback bus;
    atspi_calls::Input in(input);
    while (!in.AtEnd()) {
        if (DBusMessage* call = atspi_calls::NextCall(in)) {
            if (DBusMessage* reply = bus.Answer(call))
                dbus_message_unref(reply);
        }
    }
}

}
