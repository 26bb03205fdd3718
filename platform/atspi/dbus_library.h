// SPDX-License-Identifier: MIT
#pragma once

// libdbus-1, taken with dlopen only once a bus is known: a program that never
// meets an accessibility bus never maps it. The header gives the types; every
// function is called through this table.

#include <dbus/dbus.h>

#include <string>

namespace platform {

// Holds one function pointer for each libdbus-1 function the code calls. Each pointer is typed
// from the header's declaration through decltype, so dbus/dbus.h supplies the prototypes while the
// symbols come from the library opened at run time. Callers go through the table that Get returns,
// for example lib->dbus_error_init(&error), and never call the functions directly, since a direct
// call would need the symbol at link time.
struct DBusLibrary {
// The single list of names, expanded once below to declare the members and once in Get to resolve
// them, so the two never disagree. Adding a function takes one X(name) line here. The name must be
// declared in dbus/dbus.h, since both expansions take decltype(&::name), and it must be exported
// by libdbus-1.so.3, or Get fails for every caller with that name in its message. Removing a line
// removes both the member and its lookup.
#define ZOOM_DBUS_FUNCTIONS(X)                                                                               \
    X(dbus_error_init)                                                                                       \
    X(dbus_error_free)                                                                                       \
    X(dbus_error_is_set)                                                                                     \
    X(dbus_connection_open_private)                                                                          \
    X(dbus_connection_close)                                                                                 \
    X(dbus_connection_unref)                                                                                 \
    X(dbus_connection_set_exit_on_disconnect)                                                                \
    X(dbus_connection_get_is_connected)                                                                      \
    X(dbus_connection_get_socket)                                                                            \
    X(dbus_connection_read_write)                                                                            \
    X(dbus_connection_dispatch)                                                                              \
    X(dbus_connection_add_filter)                                                                            \
    X(dbus_connection_remove_filter)                                                                         \
    X(dbus_connection_get_outgoing_size)                                                                     \
    X(dbus_connection_send)                                                                                  \
    X(dbus_connection_has_messages_to_send)                                                                  \
    X(dbus_connection_pop_message)                                                                           \
    X(dbus_bus_add_match)                                                                                    \
    X(dbus_message_set_auto_start)                                                                           \
    X(dbus_message_is_signal)                                                                                \
    X(dbus_bus_set_unique_name)                                                                              \
    X(dbus_bus_get_unique_name)                                                                              \
    X(dbus_parse_address)                                                                                    \
    X(dbus_address_entry_get_method)                                                                         \
    X(dbus_address_entries_free)                                                                             \
    X(dbus_message_get_error_name)                                                                           \
    X(dbus_message_new_method_call)                                                                          \
    X(dbus_message_new_method_return)                                                                        \
    X(dbus_message_new_error)                                                                                \
    X(dbus_message_new_signal)                                                                               \
    X(dbus_message_unref)                                                                                    \
    X(dbus_message_get_type)                                                                                 \
    X(dbus_message_get_path)                                                                                 \
    X(dbus_message_get_interface)                                                                            \
    X(dbus_message_get_member)                                                                               \
    X(dbus_message_get_reply_serial)                                                                         \
    X(dbus_message_get_no_reply)                                                                             \
    X(dbus_message_iter_init)                                                                                \
    X(dbus_message_iter_init_append)                                                                         \
    X(dbus_message_iter_append_basic)                                                                        \
    X(dbus_message_iter_open_container)                                                                      \
    X(dbus_message_iter_close_container)                                                                     \
    X(dbus_message_iter_get_arg_type)                                                                        \
    X(dbus_message_iter_get_basic)                                                                           \
    X(dbus_message_iter_next)                                                                                \
    X(dbus_message_iter_recurse)

// A declaration's name cannot take parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZOOM_DBUS_MEMBER(name) decltype(&::name) name = nullptr;
    // Every member starts null. Get sets each one before it returns the table, so a table it hands
    // out has all of them filled. Because each member's type is exactly a pointer to the header's
    // declaration, a call through it checks its arguments as a direct call would. The cast in Get
    // relies on the symbol of that name having the declared signature.
    ZOOM_DBUS_FUNCTIONS(ZOOM_DBUS_MEMBER)
#undef ZOOM_DBUS_MEMBER

    /// The library, loaded on the first call and kept for the process (libdbus keeps
    /// process-wide state, its locks and shutdown hooks); null, saying why, when it cannot be.
    static const DBusLibrary* Get(std::string& failure);
};

}
