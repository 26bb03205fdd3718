// SPDX-License-Identifier: MIT
#include "platform/atspi/atspi_session_watch.h"

#include "platform/atspi/dbus_bus_connection.h"
#include "platform/atspi/dbus_library.h"

#include <cstdlib>

namespace platform {

namespace {

    // Used both as the launcher's bus name and as the interface of its GetAddress call.
    constexpr const char* k_launcher = "org.a11y.Bus";
    // The bus daemon sends only the owner changes of the launcher's name on this connection.
    constexpr const char* k_owner_changes = "type='signal',sender='org.freedesktop.DBus',"
                                            "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                            "arg0='org.a11y.Bus'";

}

std::unique_ptr<AtspiSessionWatch> AtspiSessionWatch::Open(Clock::time_point now, std::string& failure)
{
    // With no session bus named, nothing is loaded and failure is left as it was.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return nullptr;
    const DBusLibrary* dbus = DBusLibrary::Get(failure);
    if (!dbus)
        return nullptr;
    // The session bus starts joining here; because the constructor is private, Open is the only
    // way to make a watch.
    return std::unique_ptr<AtspiSessionWatch>(new AtspiSessionWatch(
        *dbus, std::make_unique<DBusBusConnection>(*dbus, address, "session bus", now)));
}

AtspiSessionWatch::AtspiSessionWatch(const DBusLibrary& dbus, std::unique_ptr<DBusBusConnection> connection)
    : m_dbus(dbus)
    , m_connection(std::move(connection))
{
}

AtspiSessionWatch::~AtspiSessionWatch() = default;

pollfd AtspiSessionWatch::Poll() const
{
    return m_connection->Poll();
}

std::optional<Clock::time_point> AtspiSessionWatch::Deadline() const
{
    std::optional<Clock::time_point> deadline = m_connection->Deadline();
    // Takes the earlier of the connection's deadline and the open question's. Example: with no
    // connection deadline and a question sent at t, the result is t + 5 s.
    if (m_question != 0 && (!deadline || m_question_deadline < *deadline))
        deadline = m_question_deadline;
    return deadline;
}

bool AtspiSessionWatch::Connected() const
{
    DBusBusConnection::State state = m_connection->Current();
    return state == DBusBusConnection::State::Joining || state == DBusBusConnection::State::Joined;
}

std::string AtspiSessionWatch::Failure() const
{
    return m_connection->Current() == DBusBusConnection::State::Failed ? m_connection->Failure() : "";
}

std::optional<std::string> AtspiSessionWatch::Service(Clock::time_point now)
{
    // Nothing is read until the connection is joined, so the match and the question wait for the
    // Hello's answer.
    if (m_connection->Advance(now) != DBusBusConnection::State::Joined)
        return std::nullopt;
    // Done once per watch: the connection is never replaced, so one match and one first question
    // are enough.
    if (!m_watching) {
        m_watching = true;
        // Without an error to fill, the match is sent and not waited for.
        m_dbus.dbus_bus_add_match(m_connection->Connection(), k_owner_changes, nullptr);
        AskAddress(now);
    }
    std::optional<std::string> address = ReadAnswers(now);
    // A question past its deadline is dropped, so a late answer's serial no longer matches and
    // that answer is discarded.
    if (m_question != 0 && now >= m_question_deadline)
        m_question = 0;
    return address;
}

void AtspiSessionWatch::AskAddress(Clock::time_point now)
{
    DBusMessage* call
        = m_dbus.dbus_message_new_method_call(k_launcher, "/org/a11y/bus", k_launcher, "GetAddress");
    if (!call)
        return;
    m_dbus.dbus_message_set_auto_start(call, FALSE);
    // The send fills m_question with the call's serial; if the send fails, it is cleared so no
    // answer is expected.
    if (m_dbus.dbus_connection_send(m_connection->Connection(), call, &m_question))
        m_question_deadline = now + k_answer_deadline;
    else
        m_question = 0;
    m_dbus.dbus_message_unref(call);
}

std::optional<std::string> AtspiSessionWatch::ReadAnswers(Clock::time_point now)
{
    std::optional<std::string> address;
    bool changed = false;
    DBusConnection* connection = m_connection->Connection();
    // Every queued message is taken off and released, including ones that are neither the signal
    // nor the answer.
    while (DBusMessage* message = m_dbus.dbus_connection_pop_message(connection)) {
        int type = m_dbus.dbus_message_get_type(message);
        // The match lets through only the launcher's name.
        if (m_dbus.dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged"))
            changed = true;
        else if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR)
            && m_question != 0 && m_dbus.dbus_message_get_reply_serial(message) == m_question) {
            m_question = 0;
            DBusMessageIter iter;
            const char* text = nullptr;
            if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && m_dbus.dbus_message_iter_init(message, &iter)
                && m_dbus.dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING)
                m_dbus.dbus_message_iter_get_basic(&iter, &text);
            // An error reply, or a return without a string, yields an empty address: no launcher
            // is running.
            address = text ? text : "";
        }
        m_dbus.dbus_message_unref(message);
    }
    // The launcher came or went: the latest question stands for any before it.
    if (changed)
        AskAddress(now);
    return address;
}

}
