// SPDX-License-Identifier: MIT
#include "platform/atspi/dbus_bus_connection.h"

#include "platform/atspi/dbus_library.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

    // Connects still under way, abandoned ones included: a socket that never accepts holds its
    // thread for good, so a display rewritten with such addresses gets only a few.
    std::atomic<int> g_connecting { 0 };
    // At most this many connect threads may run at once; a join started beyond that fails at once.
    constexpr int k_most_connecting = 4;

    // The transports that only connect: the others start programs (a bus, or any command
    // named in the address), and an address may come from any client on the display.
    bool OnlyConnects(const DBusLibrary& dbus, const std::string& address, std::string& failure)
    {
        DBusAddressEntry** entries = nullptr;
        int count = 0;
        DBusError error;
        dbus.dbus_error_init(&error);
        // A string that is not a D-Bus address fails with the library's own message when it gives
        // one.
        if (!dbus.dbus_parse_address(address.c_str(), &entries, &count, &error)) {
            failure = error.message ? error.message : "not a D-Bus address";
            dbus.dbus_error_free(&error);
            return false;
        }
        bool connects = true;
        // Every entry must use a listed transport; the first one that does not makes the whole
        // address fail.
        for (int i = 0; i < count; ++i) {
            const char* method = dbus.dbus_address_entry_get_method(entries[i]);
            if (std::strcmp(method, "unix") != 0 && std::strcmp(method, "tcp") != 0
                && std::strcmp(method, "nonce-tcp") != 0) {
                failure = std::string("the transport \"") + method + "\" is not one that only connects";
                connects = false;
                break;
            }
        }
        dbus.dbus_address_entries_free(entries);
        return connects;
    }

}

// What the connecting thread hands over; the thread keeps it alive after the owner has gone.
struct DBusBusConnection::Connecting {
    // Guards every field below, which both the connect thread and the owner touch.
    std::mutex lock;
    bool done { false };
    bool abandoned { false };
    DBusConnection* connection { nullptr };
    std::string failure;
    // Written once by the thread when it is done, so the owner's poll wakes up; non-blocking, so
    // reading it never waits.
    int wake { eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) };

    ~Connecting()
    {
        if (wake >= 0)
            close(wake);
    }
    Connecting() = default;
    Connecting(const Connecting&) = delete;
    Connecting& operator=(const Connecting&) = delete;
};

DBusBusConnection::DBusBusConnection(
    const DBusLibrary& dbus, std::string address, std::string what, Clock::time_point now)
    : m_dbus(dbus)
    , m_address(std::move(address))
    , m_what(std::move(what))
    , m_join_deadline(now + k_join_deadline)
{
    // The transport check comes before any thread starts, so an address that would start a program
    // is never opened.
    std::string why;
    if (!OnlyConnects(m_dbus, m_address, why)) {
        Fail(why);
        return;
    }
    if (g_connecting >= k_most_connecting) {
        Fail(std::to_string(k_most_connecting) + " earlier connects are still waiting");
        return;
    }
    // Shared so that the thread's copy keeps the hand-over alive after this object is destroyed.
    m_connecting = std::make_shared<Connecting>();
    if (m_connecting->wake < 0) {
        Fail(std::string("cannot make an event descriptor: ") + std::strerror(errno));
        return;
    }
    // libdbus locks its connections itself (since 1.7); the thread's own only ever is this.
    ++g_connecting;
    std::thread([connecting = m_connecting, &dbus = m_dbus, address = m_address] {
        DBusError error;
        dbus.dbus_error_init(&error);
        DBusConnection* connection = dbus.dbus_connection_open_private(address.c_str(), &error);
        // The lock is taken only after the connect returns. If the owner has already gone, the
        // thread closes the connection itself; otherwise the owner receives it. Either way it is
        // closed once.
        std::lock_guard hold(connecting->lock);
        if (connection && connecting->abandoned) {
            dbus.dbus_connection_close(connection);
            dbus.dbus_connection_unref(connection);
            connection = nullptr;
        }
        connecting->connection = connection;
        if (!connection && error.message)
            connecting->failure = error.message;
        dbus.dbus_error_free(&error);
        connecting->done = true;
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(connecting->wake, &one, sizeof one);
        // The slot is given back only when the connect returns, however long that takes.
        --g_connecting;
    }).detach();
}

DBusBusConnection::~DBusBusConnection()
{
    if (m_connecting) {
        std::lock_guard hold(m_connecting->lock);
        // From here on, a connect that finishes later is closed by its thread; one that already
        // finished is closed here.
        m_connecting->abandoned = true;
        if (m_connecting->connection) {
            m_dbus.dbus_connection_close(m_connecting->connection);
            m_dbus.dbus_connection_unref(m_connecting->connection);
            m_connecting->connection = nullptr;
        }
    }
    if (m_connection) {
        m_dbus.dbus_connection_close(m_connection);
        m_dbus.dbus_connection_unref(m_connection);
    }
}

void DBusBusConnection::Fail(const std::string& why)
{
    // The address may come from any client on the display: it is shown on one line, and not all of it.
    constexpr size_t k_shown = 200;
    // Example: a 250-character address is shown as its first 200 characters followed by "...",
    // with control characters replaced by '?'.
    std::string shown = m_address.substr(0, k_shown);
    for (char& c : shown) {
        if (uint8_t(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    if (m_address.size() > k_shown)
        shown += "...";
    // The message reads "left the" when the bus had been joined and "cannot join the" otherwise,
    // so the state must still be the old one at this point.
    m_failure = std::string(m_state == State::Joined ? "left the " : "cannot join the ") + m_what + " at "
        + shown + ": " + why;
    m_state = State::Failed;
    m_waiting_since.reset();
}

DBusBusConnection::State DBusBusConnection::Advance(Clock::time_point now)
{
    // Failed and Closed are final; Advance never changes them again.
    if (m_state == State::Failed || m_state == State::Closed)
        return m_state;
    if (m_connecting)
        TakeConnection(now);
    // TakeConnection may have just failed, in which case there is no connection to read.
    if (m_connection && m_state != State::Failed) {
        // A timeout of 0 reads and writes only what the socket allows without blocking.
        m_dbus.dbus_connection_read_write(m_connection, 0);
        if (!m_dbus.dbus_connection_get_is_connected(m_connection)) {
            // A disconnect after joining is a normal close; before joining it counts as a failure.
            if (m_state == State::Joined)
                m_state = State::Closed;
            else
                Fail("the bus closed the connection before it answered");
        } else if (m_state == State::Joining)
            ReadHelloAnswer();
        if (m_state == State::Joined)
            CheckWrites(now);
    }
    // This also fails a connect that is still running: the thread goes on, but its result is
    // discarded when this object is destroyed.
    if (m_state == State::Joining && now >= m_join_deadline)
        Fail("no answer in " + std::to_string(k_join_deadline.count()) + " s");
    return m_state;
}

void DBusBusConnection::TakeConnection(Clock::time_point now)
{
    std::lock_guard hold(m_connecting->lock);
    if (!m_connecting->done)
        return;
    uint64_t count = 0;
    // Empties the eventfd counter so the descriptor is no longer readable.
    [[maybe_unused]] ssize_t read_back = read(m_connecting->wake, &count, sizeof count);
    m_connection = std::exchange(m_connecting->connection, nullptr);
    std::string failure = m_connecting->failure;
    m_connecting.reset();
    if (!m_connection) {
        Fail(failure.empty() ? "cannot connect" : failure);
        return;
    }
    // Without this, libdbus would end the whole program when the bus goes away.
    m_dbus.dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
    // Past the deadline no Hello is sent; Advance's deadline check then fails the join.
    if (now < m_join_deadline)
        SendHello();
}

void DBusBusConnection::SendHello()
{
    DBusMessage* hello = m_dbus.dbus_message_new_method_call(
        DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    // The serial is stored so that ReadHelloAnswer can recognise the reply.
    if (!hello || !m_dbus.dbus_connection_send(m_connection, hello, &m_hello_serial))
        Fail("out of memory");
    if (hello)
        m_dbus.dbus_message_unref(hello);
}

// Nothing comes before the Hello's answer; what follows it (NameAcquired) stays for the owner.
void DBusBusConnection::ReadHelloAnswer()
{
    // The loop ends as soon as the state changes, so messages after the answer stay queued for the
    // owner.
    while (m_state == State::Joining) {
        DBusMessage* message = m_dbus.dbus_connection_pop_message(m_connection);
        if (!message)
            return;
        int type = m_dbus.dbus_message_get_type(message);
        bool answer = (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR)
            && m_dbus.dbus_message_get_reply_serial(message) == m_hello_serial;
        if (answer && type == DBUS_MESSAGE_TYPE_ERROR) {
            const char* name = m_dbus.dbus_message_get_error_name(message);
            Fail(std::string("the bus refused to register the program: ") + (name ? name : ""));
        } else if (answer) {
            DBusMessageIter iter;
            const char* name = nullptr;
            if (m_dbus.dbus_message_iter_init(message, &iter)
                && m_dbus.dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING)
                m_dbus.dbus_message_iter_get_basic(&iter, &name);
            // Records the name the bus gave, which the connection needs before it counts as
            // registered.
            if (name && m_dbus.dbus_bus_set_unique_name(m_connection, name))
                m_state = State::Joined;
            else
                Fail("the bus gave the program no name");
        }
        m_dbus.dbus_message_unref(message);
    }
}

void DBusBusConnection::CheckWrites(Clock::time_point now)
{
    // An empty queue resets the timer, so each write deadline counts from when something first
    // waited.
    if (!m_dbus.dbus_connection_has_messages_to_send(m_connection)) {
        m_waiting_since.reset();
        return;
    }
    if (!m_waiting_since)
        m_waiting_since = now;
    // k_outgoing_limit is 4 << 20 = 4194304 bytes, shown as 4 MB after the shift by 20.
    if (m_dbus.dbus_connection_get_outgoing_size(m_connection) > k_outgoing_limit)
        Fail(
            "the bus stopped reading (" + std::to_string(k_outgoing_limit >> 20) + " MB waiting to be sent)");
    else if (now - *m_waiting_since >= k_write_deadline)
        Fail("the bus stopped reading (nothing taken in " + std::to_string(k_write_deadline.count()) + " s)");
}

pollfd DBusBusConnection::Poll() const
{
    if (m_state == State::Failed || m_state == State::Closed)
        return { -1, 0, 0 };
    // While connecting, the program waits on the eventfd instead of a socket.
    if (m_connecting)
        return { m_connecting->wake, POLLIN, 0 };
    int fd = -1;
    m_dbus.dbus_connection_get_socket(m_connection, &fd);
    auto events = short(POLLIN);
    // POLLOUT is asked for only when something is waiting to be sent, so an idle connection does
    // not wake the poll.
    if (m_dbus.dbus_connection_has_messages_to_send(m_connection))
        events = short(events | POLLOUT);
    return { fd, events, 0 };
}

std::optional<Clock::time_point> DBusBusConnection::Deadline() const
{
    if (m_state == State::Joining)
        return m_join_deadline;
    // While joined, a deadline exists only while something is waiting to be sent.
    if (m_state == State::Joined && m_waiting_since)
        return *m_waiting_since + k_write_deadline;
    return std::nullopt;
}

}
