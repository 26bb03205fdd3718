// SPDX-License-Identifier: MIT
#pragma once

// The AT-SPI adapter without a bus: its library is libdbus's own for messages, while the
// connection is this object, which keeps the adapter's message filter and what the adapter
// sends. A call handed in is answered as the bus would have it delivered, and the reply is
// read back. The adapter serves one window's tree (AtspiTestTree unless another is given), its
// client area at (551, 155) on the screen.

#include "platform/atspi/atspi_adapter.h"
#include "platform/atspi/dbus_library.h"
#include "platform/headless/headless_display.h"

#include <memory>
#include <utility>
#include <vector>

namespace test_support {

/// A frame (1) with a label (2) drawn at 14 pixels a syllable, tied to a slider (3) it names, a scroll bar
/// (4) and a picture (5), all of them Enabled where `enabled` is, as a form is while it takes input.
inline platform::AccessibleNode AtspiTestTree(uint32_t enabled = platform::AccessibleState::Enabled)
{
    using namespace platform;
    using namespace platform::AccessibleState;
    uint32_t shown = Visible | (enabled & Enabled);
    auto node = [](uint64_t id, AccessibleRole role, Rect bounds, uint32_t states) {
        AccessibleNode n;
        n.id = id;
        n.role = role;
        n.bounds = bounds;
        n.states = states;
        return n;
    };
    AccessibleNode frame = node(1, AccessibleRole::Frame, { 0, 0, 488, 459 }, shown | Active);
    frame.name = "Form1";
    AccessibleNode label = node(2, AccessibleRole::Label, { 96, 72, 150, 13 }, shown);
    label.name = label.text = "트랙바를 끌어주세요";
    // Drawn as a face of 14-pixel syllables and a 4-pixel space would draw it.
    for (int x = 0, i = 0; i < 10; ++i) {
        int width = i == 4 ? 4 : 14;
        label.character_boxes.push_back({ x, 0, width, 13 });
        x += width;
    }
    label.text_style = AccessibleTextStyle {
        .family = "Noto Sans CJK KR", .points = 8.25, .foreground = 0x000000, .background = 0xF0F0F0
    };
    AccessibleNode slider
        = node(3, AccessibleRole::Slider, { 88, 112, 177, 45 }, shown | Focusable | Settable | Horizontal);
    slider.name = label.name;
    slider.labelled_by = 2;
    slider.range = AccessibleRange { .value = 169, .min = 10, .max = 1000, .step = 1, .page = 42 };
    AccessibleNode bar
        = node(4, AccessibleRole::ScrollBar, { 0, 443, 472, 16 }, shown | Settable | Horizontal);
    bar.range = AccessibleRange { .value = 0, .min = 0, .max = 100, .step = 1, .page = 10 };
    AccessibleNode image = node(5, AccessibleRole::Image, { 96, 160, 169, 169 }, shown);
    frame.children = { label, slider, bar, image };
    return frame;
}

class AtspiLoopback {
public:
    static constexpr platform::Point k_origin { 551, 155 };

    explicit AtspiLoopback(const platform::AccessibleNode& tree = AtspiTestTree())
    {
#define ZOOM_DBUS_REAL(name) m_library.name = &::name;
        ZOOM_DBUS_FUNCTIONS(ZOOM_DBUS_REAL)
#undef ZOOM_DBUS_REAL
        // What touches a connection stays here.
        m_library.dbus_bus_get_unique_name = [](DBusConnection*) { return ":1.7"; };
        m_library.dbus_connection_add_filter
            = [](DBusConnection* connection, DBusHandleMessageFunction filter, void* data, DBusFreeFunction) {
                  Of(connection).m_filter = filter;
                  Of(connection).m_filter_data = data;
                  return dbus_bool_t(TRUE);
              };
        m_library.dbus_connection_remove_filter = [](DBusConnection*, DBusHandleMessageFunction, void*) {};
        m_library.dbus_connection_send
            = [](DBusConnection* connection, DBusMessage* message, dbus_uint32_t* serial) {
                  AtspiLoopback& loopback = Of(connection);
                  // As the connection would: each message it sends is numbered, and a reply names its call's.
                  if (dbus_message_get_serial(message) == 0)
                      dbus_message_set_serial(message, ++loopback.m_sent_serial);
                  if (serial)
                      *serial = dbus_message_get_serial(message);
                  loopback.m_sent.push_back(dbus_message_ref(message));
                  return dbus_bool_t(TRUE);
              };
        m_library.dbus_bus_add_match = [](DBusConnection*, const char*, DBusError*) {};
        m_library.dbus_connection_close = [](DBusConnection*) {};
        m_library.dbus_connection_unref = [](DBusConnection*) {};

        m_window = m_display.CreateWindow({});
        m_adapter = std::make_unique<platform::AtspiAdapter>(m_library, Connection(), "zoom",
            [this](const platform::Event& event) { m_posted.push_back(event); });
        m_started = TakeSent();
        m_adapter->SetTree(*m_window, tree, [] { return k_origin; });
        DropSent();
    }
    ~AtspiLoopback()
    {
        m_adapter.reset();
        DropSent();
        for (DBusMessage* call : m_started)
            dbus_message_unref(call);
    }
    AtspiLoopback(const AtspiLoopback&) = delete;
    AtspiLoopback& operator=(const AtspiLoopback&) = delete;

    /// A method call to one of the objects; the caller adds its arguments and hands it to Answer.
    static DBusMessage* Call(const char* path, const char* interface, const char* member)
    {
        DBusMessage* call = dbus_message_new_method_call(":1.7", path, interface, member);
        dbus_message_set_sender(call, ":1.1");
        return call;
    }

    /// Hands the message to the adapter as its connection would, taking it; the reply sent, or null.
    DBusMessage* Answer(DBusMessage* message)
    {
        // The bus numbers every message it delivers; a reply names the call's number.
        if (dbus_message_get_serial(message) == 0)
            dbus_message_set_serial(message, ++m_serial);
        DropSent();
        m_filter(Connection(), message, m_filter_data);
        dbus_message_unref(message);
        DBusMessage* reply = nullptr;
        for (DBusMessage* sent : m_sent) {
            if (dbus_message_get_type(sent) != DBUS_MESSAGE_TYPE_SIGNAL && !reply)
                reply = dbus_message_ref(sent);
        }
        DropSent();
        return reply;
    }

    /// Hands a message (a signal, an answer to the adapter's call) to the adapter as the bus
    /// would deliver it, taking it; what the adapter sends stays to be taken.
    void Deliver(DBusMessage* message)
    {
        if (dbus_message_get_serial(message) == 0)
            dbus_message_set_serial(message, ++m_serial);
        m_filter(Connection(), message, m_filter_data);
        dbus_message_unref(message);
    }
    /// What the adapter sent since last asked, in order; the caller unrefs each.
    std::vector<DBusMessage*> TakeSent()
    {
        return std::exchange(m_sent, {});
    }

    /// The call the adapter made on joining with this member (it asks the registry who listens).
    DBusMessage* Started(const char* member) const
    {
        for (DBusMessage* call : m_started) {
            if (dbus_message_has_member(call, member))
                return call;
        }
        return nullptr;
    }

    platform::AtspiAdapter& Adapter()
    {
        return *m_adapter;
    }
    platform::Window& Window()
    {
        return *m_window;
    }
    /// What the adapter asked the program to do.
    std::vector<platform::Event>& Posted()
    {
        return m_posted;
    }

private:
    static AtspiLoopback& Of(DBusConnection* connection)
    {
        return *reinterpret_cast<AtspiLoopback*>(connection);
    }
    DBusConnection* Connection()
    {
        return reinterpret_cast<DBusConnection*>(this);
    }
    void DropSent()
    {
        for (DBusMessage* sent : m_sent)
            dbus_message_unref(sent);
        m_sent.clear();
    }

    platform::DBusLibrary m_library;
    DBusHandleMessageFunction m_filter { nullptr };
    void* m_filter_data { nullptr };
    std::vector<DBusMessage*> m_sent;
    std::vector<DBusMessage*> m_started;
    dbus_uint32_t m_serial { 0 };
    dbus_uint32_t m_sent_serial { 0 };
    platform::HeadlessDisplay m_display;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::AtspiAdapter> m_adapter;
    std::vector<platform::Event> m_posted;
};

}
