// SPDX-License-Identifier: MIT
#include "platform/atspi/atspi_session_watch.h"

#include "platform/atspi/dbus_library.h"

#include <cstdlib>

namespace platform {

namespace {

    constexpr const char* k_launcher = "org.a11y.Bus";
    constexpr const char* k_owner_changes = "type='signal',sender='org.freedesktop.DBus',"
                                            "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                            "arg0='org.a11y.Bus'";
    // The launcher answers from its own loop at once; a hung one must not hang the program long.
    constexpr int k_answer_timeout_ms = 500;

}

std::unique_ptr<AtspiSessionWatch> AtspiSessionWatch::Open(std::string& failure)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return nullptr;
    const DBusLibrary* dbus = DBusLibrary::Get(failure);
    if (!dbus)
        return nullptr;
    DBusError error;
    dbus->dbus_error_init(&error);
    DBusConnection* connection = dbus->dbus_connection_open_private(address, &error);
    bool registered = connection && dbus->dbus_bus_register(connection, &error);
    // Without an error to fill, the match is sent and not waited for: a busy session bus
    // would otherwise hold the window still for libdbus's 25-second default.
    if (registered)
        dbus->dbus_bus_add_match(connection, k_owner_changes, nullptr);
    if (!registered) {
        failure = std::string("cannot watch the session bus for an accessibility bus: ")
            + (error.message ? error.message : "");
        dbus->dbus_error_free(&error);
        if (connection) {
            dbus->dbus_connection_close(connection);
            dbus->dbus_connection_unref(connection);
        }
        return nullptr;
    }
    dbus->dbus_connection_set_exit_on_disconnect(connection, FALSE);
    return std::unique_ptr<AtspiSessionWatch>(new AtspiSessionWatch(*dbus, connection));
}

AtspiSessionWatch::AtspiSessionWatch(const DBusLibrary& dbus, DBusConnection* connection)
    : m_dbus(dbus)
    , m_connection(connection)
{
}

AtspiSessionWatch::~AtspiSessionWatch()
{
    m_dbus.dbus_connection_close(m_connection);
    m_dbus.dbus_connection_unref(m_connection);
}

int AtspiSessionWatch::Fd() const
{
    int fd = -1;
    m_dbus.dbus_connection_get_unix_fd(m_connection, &fd);
    return fd;
}

bool AtspiSessionWatch::Connected() const
{
    return m_dbus.dbus_connection_get_is_connected(m_connection);
}

bool AtspiSessionWatch::Dispatch()
{
    m_dbus.dbus_connection_read_write(m_connection, 0);
    bool changed = false;
    while (DBusMessage* message = m_dbus.dbus_connection_pop_message(m_connection)) {
        // The match lets through only the launcher's name.
        changed = changed || m_dbus.dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged");
        m_dbus.dbus_message_unref(message);
    }
    return changed;
}

std::string AtspiSessionWatch::Address()
{
    DBusMessage* call
        = m_dbus.dbus_message_new_method_call(k_launcher, "/org/a11y/bus", k_launcher, "GetAddress");
    m_dbus.dbus_message_set_auto_start(call, FALSE);
    DBusError error;
    m_dbus.dbus_error_init(&error);
    DBusMessage* reply
        = m_dbus.dbus_connection_send_with_reply_and_block(m_connection, call, k_answer_timeout_ms, &error);
    m_dbus.dbus_message_unref(call);
    std::string address;
    DBusMessageIter iter;
    if (reply && m_dbus.dbus_message_iter_init(reply, &iter)
        && m_dbus.dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
        const char* text = nullptr;
        m_dbus.dbus_message_iter_get_basic(&iter, &text);
        address = text ? text : "";
    }
    if (reply)
        m_dbus.dbus_message_unref(reply);
    m_dbus.dbus_error_free(&error);
    return address;
}

}
