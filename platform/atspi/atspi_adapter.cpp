// SPDX-License-Identifier: MIT
#include "platform/atspi/atspi_adapter.h"

#include "platform/accessible_text.h"
#include "platform/accessible_value.h"
#include "platform/atspi/dbus_library.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace platform {

namespace {

    // Object paths the adapter serves. Each node lives at the node prefix followed by its decimal
    // id; the root, which shares that prefix, is the application object.
    constexpr const char* k_root_path = "/org/a11y/atspi/accessible/root";
    constexpr const char* k_node_prefix = "/org/a11y/atspi/accessible/";
    // The path a null reference carries, paired with an empty bus name.
    constexpr const char* k_null_path = "/org/a11y/atspi/null";
    // Answered only for GetItems, with the whole tree in one reply.
    constexpr const char* k_cache_path = "/org/a11y/atspi/cache";
    constexpr const char* k_accessible = "org.a11y.atspi.Accessible";
    constexpr const char* k_application = "org.a11y.atspi.Application";
    constexpr const char* k_component = "org.a11y.atspi.Component";
    constexpr const char* k_value = "org.a11y.atspi.Value";
    constexpr const char* k_text = "org.a11y.atspi.Text";
    constexpr const char* k_action = "org.a11y.atspi.Action";
    // The one action of a node that can be pressed.
    constexpr const char* k_click = "click";
    constexpr const char* k_properties = "org.freedesktop.DBus.Properties";
    constexpr const char* k_introspectable = "org.freedesktop.DBus.Introspectable";
    constexpr const char* k_event_object = "org.a11y.atspi.Event.Object";
    constexpr const char* k_registry = "org.a11y.atspi.Registry";
    // The registry's own objects, asked for event and keystroke listeners and watched for changes
    // to them.
    constexpr const char* k_registry_path = "/org/a11y/atspi/registry";
    constexpr const char* k_controller = "org.a11y.atspi.DeviceEventController";
    constexpr const char* k_controller_path = "/org/a11y/atspi/registry/deviceeventcontroller";

    // The protocol's numbers for roles, states and relations.
    enum AtspiRole : uint32_t {
        // Every value of AccessibleRole maps to one of these in RoleNumber; the application role
        // is used only by the root.
        k_role_alert = 2,
        k_role_frame = 23,
        k_role_image = 27,
        k_role_label = 29,
        k_role_push_button = 43,
        k_role_scroll_bar = 48,
        k_role_slider = 51,
        k_role_application = 75,
    };
    // Bit positions in the protocol's 64-bit state set. All of them are below 32, so StateBits
    // only ever sets bits in the first word.
    enum AtspiState : uint32_t {
        k_state_active = 1,
        k_state_enabled = 8,
        k_state_focusable = 11,
        k_state_focused = 12,
        k_state_horizontal = 14,
        k_state_modal = 16,
        k_state_sensitive = 24,
        k_state_showing = 25,
        k_state_vertical = 29,
        k_state_visible = 30,
    };
    // Relation types written by GetRelationSet, one entry per related node.
    constexpr uint32_t k_relation_label_for = 1;
    constexpr uint32_t k_relation_labelled_by = 2;
    // Coordinate types a client passes. Any other number is taken as relative to the node's
    // parent, in ScreenBounds and at the point queries.
    constexpr uint32_t k_coordinates_screen = 0;
    constexpr uint32_t k_coordinates_window = 1;

    // A value outside the enumeration falls through to 0.
    uint32_t RoleNumber(AccessibleRole role)
    {
        switch (role) {
        case AccessibleRole::Frame:
            return k_role_frame;
        case AccessibleRole::Alert:
            return k_role_alert;
        case AccessibleRole::PushButton:
            return k_role_push_button;
        case AccessibleRole::Label:
            return k_role_label;
        case AccessibleRole::Slider:
            return k_role_slider;
        case AccessibleRole::ScrollBar:
            return k_role_scroll_bar;
        case AccessibleRole::Image:
            return k_role_image;
        }
        return 0;
    }

    // The same roles as RoleNumber, spelled out for GetRoleName; the fallback string is only
    // reached for a value outside the enumeration.
    const char* RoleName(AccessibleRole role)
    {
        switch (role) {
        case AccessibleRole::Frame:
            return "frame";
        case AccessibleRole::Alert:
            return "alert";
        case AccessibleRole::PushButton:
            return "push button";
        case AccessibleRole::Label:
            return "label";
        case AccessibleRole::Slider:
            return "slider";
        case AccessibleRole::ScrollBar:
            return "scroll bar";
        case AccessibleRole::Image:
            return "image";
        }
        return "unknown";
    }

    // A frame or an alert: a window of its own to clients.
    bool IsWindow(AccessibleRole role)
    {
        // Windows answer GrabFocus with success, report a window layer, and get
        // Activate/Deactivate events.
        return role == AccessibleRole::Frame || role == AccessibleRole::Alert;
    }

    // Pairs one of our state bits with one protocol state and the name used in StateChanged
    // events.
    struct StateMapping {
        uint32_t ours;
        AtspiState theirs;
        const char* name;
    };
    // Visible and Enabled each map to two protocol states, so a change in either sends two
    // StateChanged events. Settable and Pressable have no entry and are never sent as protocol
    // states.
    constexpr StateMapping k_states[] = {
        { AccessibleState::Visible, k_state_visible, "visible" },
        { AccessibleState::Visible, k_state_showing, "showing" },
        { AccessibleState::Enabled, k_state_enabled, "enabled" },
        { AccessibleState::Enabled, k_state_sensitive, "sensitive" },
        { AccessibleState::Focusable, k_state_focusable, "focusable" },
        { AccessibleState::Focused, k_state_focused, "focused" },
        { AccessibleState::Active, k_state_active, "active" },
        { AccessibleState::Horizontal, k_state_horizontal, "horizontal" },
        { AccessibleState::Vertical, k_state_vertical, "vertical" },
        { AccessibleState::Modal, k_state_modal, "modal" },
    };

    // The protocol's state set, two words of bits.
    uint64_t StateBits(const AccessibleNode& node)
    {
        // Example: a node with Visible and Focused gets bits 30, 25 and 12 set.
        uint64_t bits = 0;
        for (const StateMapping& state : k_states) {
            if (node.Has(state.ours))
                bits |= uint64_t(1) << state.theirs;
        }
        return bits;
    }

    // Offsets into UTF-8 text count characters: these find their bytes.
    size_t CharacterCount(const std::string& text)
    {
        // Counts the bytes that do not have the form 10xxxxxx, each of which starts a character.
        // For example, "트a" is 3 + 1 bytes and counts 2.
        return size_t(
            std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
    }
    // Returns the byte index of the lead byte of that character, or text.size() when the character
    // index is at or past the end. For example, in "트a", character 1 is at byte 3.
    size_t ByteOfCharacter(const std::string& text, size_t character)
    {
        size_t seen = 0;
        for (size_t at = 0; at < text.size(); ++at) {
            if ((uint8_t(text[at]) & 0xC0) == 0x80)
                continue;
            if (seen == character)
                return at;
            ++seen;
        }
        return text.size();
    }
    // An end below 0 or past the text means the end of the text. Start is clamped to [0, end], so
    // a start beyond end gives an empty string. For example, "abc" with (1, -1) gives "bc".
    std::string Characters(const std::string& text, int start, int end)
    {
        int count = int(CharacterCount(text));
        if (end < 0 || end > count)
            end = count;
        start = std::clamp(start, 0, end);
        size_t from = ByteOfCharacter(text, size_t(start));
        return text.substr(from, ByteOfCharacter(text, size_t(end)) - from);
    }

    // The code point of one UTF-8 character; 0 for none.
    uint32_t CodePoint(const std::string& character)
    {
        // Masks the lead byte by its length and appends the low 6 bits of each following byte. For
        // example, a three-byte lead keeps 0x3F >> 2 = 0x0F.
        if (character.empty())
            return 0;
        auto lead = uint8_t(character[0]);
        int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        uint32_t code = continuation == 0 ? lead : lead & (0x3Fu >> continuation);
        for (size_t at = 1; at < character.size(); ++at)
            code = (code << 6) | (uint8_t(character[at]) & 0x3Fu);
        return code;
    }

    // The protocol's text boundary types and granularities, as ours; null for a number it has none for.
    std::optional<TextBoundary> BoundaryOfType(uint32_t type)
    {
        // Protocol numbers 0 to 6 index this table in TextBoundary order; 7 and above have no
        // boundary, and the caller answers them with InvalidArgs.
        constexpr TextBoundary k_types[] = { TextBoundary::Character, TextBoundary::WordStart,
            TextBoundary::WordEnd, TextBoundary::SentenceStart, TextBoundary::SentenceEnd,
            TextBoundary::LineStart, TextBoundary::LineEnd };
        return type < std::size(k_types) ? std::optional(k_types[type]) : std::nullopt;
    }
    std::optional<TextBoundary> BoundaryOfGranularity(uint32_t granularity)
    {
        // Character, word, sentence, line; a paragraph is a line, since no text here breaks one.
        constexpr TextBoundary k_granularities[] = { TextBoundary::Character, TextBoundary::WordStart,
            TextBoundary::SentenceStart, TextBoundary::LineStart, TextBoundary::LineStart };
        // Granularities 0 to 4 are valid; anything above gives null.
        return granularity < std::size(k_granularities) ? std::optional(k_granularities[granularity])
                                                        : std::nullopt;
    }

    // A box relative to a node, placed where the node is; kept within int.
    Rect PlacedIn(const Rect& box, const Rect& node)
    {
        // The sum is taken in 64 bits and clamped, so a box near INT32_MAX stays at the limit
        // instead of wrapping. Width and height pass through unchanged.
        auto add
            = [](int a, int b) { return int(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); };
        return { add(box.x, node.x), add(box.y, node.y), box.width, box.height };
    }

    // A text style as the attributes clients read: names and values as other toolkits give them.
    std::vector<std::pair<std::string, std::string>> TextAttributes(
        const std::optional<AccessibleTextStyle>& style)
    {
        // No style means no attributes at all, so the attribute dictionary goes out empty.
        if (!style)
            return {};
        auto colour = [](uint32_t rgb) {
            // Decimal "r,g,b": 0x102030 becomes "16,32,48".
            return std::to_string((rgb >> 16) & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) + ","
                + std::to_string(rgb & 0xFF);
        };
        char points[32];
        // %g drops trailing zeros: 12.0 becomes "12" and 10.5 stays "10.5".
        std::snprintf(points, sizeof points, "%g", style->points);
        return { { "family-name", style->family }, { "size", points },
            { "fg-color", colour(style->foreground) }, { "bg-color", colour(style->background) } };
    }

    // A point a client names, less an origin; null where that leaves int, which puts it outside
    // every node (their bounds are ints).
    std::optional<Point> Moved(Point point, Point origin)
    {
        // Computed in 64 bits. A client point of INT32_MIN less an origin of 1 no longer fits, so
        // it is reported as a hit on nothing.
        int64_t x = int64_t(point.x) - origin.x, y = int64_t(point.y) - origin.y;
        auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
        if (!fits(x) || !fits(y))
            return std::nullopt;
        return Point { int(x), int(y) };
    }

    // A client's number that is a whole int32, or null (NaN, a fraction, out of range, or none).
    std::optional<int> WholeInt(std::optional<double> number)
    {
        // The range test is written as a negation so that NaN, which fails every comparison, is
        // rejected. For example, 3.0 gives 3; 3.5 and 2147483648.0 give null.
        if (!number || !(*number >= INT32_MIN && *number <= INT32_MAX) || std::trunc(*number) != *number)
            return std::nullopt;
        return int(*number);
    }

    // Chooses the wire type at compile time; naming any other type stops the build at the
    // static_assert.
    template<class T> constexpr int NumberType()
    {
        if constexpr (std::is_same_v<T, int16_t>)
            return DBUS_TYPE_INT16;
        else if constexpr (std::is_same_v<T, int32_t>)
            return DBUS_TYPE_INT32;
        else if constexpr (std::is_same_v<T, uint32_t>)
            return DBUS_TYPE_UINT32;
        else {
            static_assert(std::is_same_v<T, double>, "no D-Bus number type for this one");
            return DBUS_TYPE_DOUBLE;
        }
    }

    // A message being written: each call appends one value.
    class Writer {
    public:
        // Holds references only, so a Writer must not outlive the iterator it writes through.
        Writer(const DBusLibrary& dbus, DBusMessageIter& iter)
            : m_dbus(dbus)
            , m_iter(iter)
        {
        }
        void String(const std::string& value)
        {
            // The library takes the address of a pointer to the characters; value must stay alive
            // for the duration of this call.
            const char* text = value.c_str();
            m_dbus.dbus_message_iter_append_basic(&m_iter, DBUS_TYPE_STRING, &text);
        }
        void Path(const std::string& value)
        {
            const char* text = value.c_str();
            m_dbus.dbus_message_iter_append_basic(&m_iter, DBUS_TYPE_OBJECT_PATH, &text);
        }
        /// A number, of the D-Bus type that matches the C++ one named.
        template<class T> void Number(std::type_identity_t<T> value)
        {
            m_dbus.dbus_message_iter_append_basic(&m_iter, NumberType<T>(), &value);
        }
        void Bool(bool value)
        {
            // dbus_bool_t is wider than bool, so the value is widened before its address is
            // passed.
            dbus_bool_t b = value ? TRUE : FALSE;
            m_dbus.dbus_message_iter_append_basic(&m_iter, DBUS_TYPE_BOOLEAN, &b);
        }
        /// Writes a container (struct, array, variant, dict entry) by the function given.
        template<class Fill> void Container(int type, const char* signature, const Fill& fill)
        {
            DBusMessageIter inner;
            m_dbus.dbus_message_iter_open_container(&m_iter, type, signature, &inner);
            Writer writer(m_dbus, inner);
            fill(writer);
            m_dbus.dbus_message_iter_close_container(&m_iter, &inner);
        }
        DBusMessageIter& Iter() { return m_iter; }

    private:
        const DBusLibrary& m_dbus;
        DBusMessageIter& m_iter;
    };

    // The arguments of a call, read in order; a missing or mistyped one reads as nothing.
    class Reader {
    public:
        // m_has stays false for a message with no arguments, so every read on it gives null.
        Reader(const DBusLibrary& dbus, DBusMessage* message)
            : m_dbus(dbus)
        {
            m_has = dbus.dbus_message_iter_init(message, &m_iter);
        }
        // Starts inside the container at the parent's current position but does not move the
        // parent; the caller advances past the container itself.
        Reader(const DBusLibrary& dbus, DBusMessageIter& parent)
            : m_dbus(dbus)
        {
            m_dbus.dbus_message_iter_recurse(&parent, &m_iter);
            m_has = true;
        }
        int Type() const
        {
            return m_has ? m_dbus.dbus_message_iter_get_arg_type(const_cast<DBusMessageIter*>(&m_iter))
                         : DBUS_TYPE_INVALID;
        }
        // On a type mismatch nothing is consumed, so the following read sees the same argument. A
        // mistyped first coordinate therefore also leaves the second unread as its own type.
        template<class T> std::optional<T> Basic(int type)
        {
            if (Type() != type)
                return std::nullopt;
            T value {};
            m_dbus.dbus_message_iter_get_basic(&m_iter, &value);
            m_has = m_dbus.dbus_message_iter_next(&m_iter);
            return value;
        }
        std::optional<std::string> String()
        {
            // The pointer refers into the message, so it is copied into a std::string before
            // returning.
            std::optional<const char*> text = Basic<const char*>(DBUS_TYPE_STRING);
            return text ? std::optional<std::string>(*text) : std::nullopt;
        }
        std::optional<int32_t> Int() { return Basic<int32_t>(DBUS_TYPE_INT32); }
        std::optional<uint32_t> Uint() { return Basic<uint32_t>(DBUS_TYPE_UINT32); }
        /// A number of any of the types a client may send one as.
        std::optional<double> Number()
        {
            switch (Type()) {
            case DBUS_TYPE_DOUBLE:
                return Basic<double>(DBUS_TYPE_DOUBLE);
            case DBUS_TYPE_INT32:
                return Basic<int32_t>(DBUS_TYPE_INT32);
            case DBUS_TYPE_VARIANT: {
                // The outer iterator is moved past the variant here, because reading inside it
                // through inner does not advance the outer one.
                Reader inner(m_dbus, m_iter);
                m_has = m_dbus.dbus_message_iter_next(&m_iter);
                return inner.Number();
            }
            default:
                return std::nullopt;
            }
        }
        /// Passes over the value at hand, whatever it is.
        void Skip()
        {
            // At the end of the arguments this does nothing.
            if (m_has)
                m_has = m_dbus.dbus_message_iter_next(&m_iter);
        }
        DBusMessageIter& Iter() { return m_iter; }

    private:
        const DBusLibrary& m_dbus;
        DBusMessageIter m_iter {};
        bool m_has { false };
    };

    // C callback for libdbus. The adapter arrives as user data and the handler's unsigned result
    // is cast back to the library's type.
    DBusHandlerResult Filter(DBusConnection* connection, DBusMessage* message, void* adapter)
    {
        return DBusHandlerResult(AtspiAdapter::HandleMessage(connection, message, adapter));
    }

}

AtspiAdapter::AtspiAdapter(
    const DBusLibrary& dbus, DBusConnection* connection, std::string application_name, PostEvent post)
    : m_dbus(dbus)
    , m_connection(connection)
    , m_unique_name(dbus.dbus_bus_get_unique_name(connection))
    , m_application_name(std::move(application_name))
    , m_post(std::move(post))
{
    // The filter is installed before Embed and FollowListeners send anything, so their replies are
    // routed to Handle.
    m_dbus.dbus_connection_add_filter(m_connection, &Filter, this, nullptr);
    Embed();
    FollowListeners();
}

AtspiAdapter::~AtspiAdapter()
{
    // Removed with the same function and data it was added with.
    m_dbus.dbus_connection_remove_filter(m_connection, &Filter, this);
}

// Returns false once a Disconnected signal has been seen in Handle; until then true.
bool AtspiAdapter::Dispatch()
{
    // What was read is answered; the answers go out as the socket takes them, never waited for.
    while (m_dbus.dbus_connection_dispatch(m_connection) == DBUS_DISPATCH_DATA_REMAINS) { }
    return m_connected;
}

// The registry answers with the desktop, the application's parent, and then sets its id.
void AtspiAdapter::Embed()
{
    // Not waited for: the reply is recognised in Handle by m_embed_serial and sets the desktop
    // name and path.
    DBusMessage* call = m_dbus.dbus_message_new_method_call(
        "org.a11y.atspi.Registry", k_root_path, "org.a11y.atspi.Socket", "Embed");
    DBusMessageIter iter;
    m_dbus.dbus_message_iter_init_append(call, &iter);
    // The argument is the (bus name, object path) reference of this application's root.
    Writer(m_dbus, iter).Container(DBUS_TYPE_STRUCT, nullptr, [&](Writer& w) {
        w.String(m_unique_name), w.Path(k_root_path);
    });
    m_dbus.dbus_connection_send(m_connection, call, &m_embed_serial);
    m_dbus.dbus_message_unref(call);
}

// Returns the serial the reply will carry, which TakeListenerAnswer matches against.
uint32_t AtspiAdapter::AskRegistry(const char* path, const char* interface, const char* member)
{
    DBusMessage* call = m_dbus.dbus_message_new_method_call(k_registry, path, interface, member);
    uint32_t serial = 0;
    m_dbus.dbus_connection_send(m_connection, call, &serial);
    m_dbus.dbus_message_unref(call);
    return serial;
}

// The registry's news is watched before it is asked, so that no change falls between.
void AtspiAdapter::FollowListeners()
{
    m_dbus.dbus_bus_add_match(m_connection, "type='signal',path='/org/a11y/atspi/registry'", nullptr);
    m_dbus.dbus_bus_add_match(
        m_connection, "type='signal',path='/org/a11y/atspi/registry/deviceeventcontroller'", nullptr);
    // A client that leaves the bus takes its registrations with it.
    m_dbus.dbus_bus_add_match(m_connection,
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='"
        "NameOwnerChanged'",
        nullptr);
    // Both replies are matched by these serials, and each serial is cleared when its reply
    // arrives.
    m_events_serial = AskRegistry(k_registry_path, k_registry, "GetRegisteredEvents");
    m_keystrokes_serial = AskRegistry(k_controller_path, k_controller, "GetKeystrokeListeners");
}

bool AtspiAdapter::TakeListenerAnswer(DBusMessage* message)
{
    // The reply serial is compared to the two listener questions first; any other reply may answer
    // a held key.
    uint32_t serial = m_dbus.dbus_message_get_reply_serial(message);
    bool answered = m_dbus.dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    if (serial == m_events_serial || serial == m_keystrokes_serial) {
        bool events = serial == m_events_serial;
        (events ? m_events_serial : m_keystrokes_serial) = 0;
        Reader reader(m_dbus, message);
        // An error or an unexpected body is still consumed, and simply adds no listeners.
        if (!answered || reader.Type() != DBUS_TYPE_ARRAY)
            return true;
        // a(ss) of (client, event), or a(souua(iisi)u(bbb)) whose first two are (client, path).
        Reader list(m_dbus, reader.Iter());
        // For each struct, only the first two fields are read; list.Skip then moves past the whole
        // entry regardless of what remains in it.
        while (list.Type() == DBUS_TYPE_STRUCT) {
            Reader entry(m_dbus, list.Iter());
            std::string client = entry.String().value_or("");
            if (events) {
                if (std::optional<std::string> event = entry.String())
                    m_listeners.AddEvent(client, *event);
            } else if (auto path = entry.Basic<const char*>(DBUS_TYPE_OBJECT_PATH)) {
                m_listeners.AddKeystrokes(client, *path);
            }
            list.Skip();
        }
        return true;
    }
    // An error reply or a body without a boolean counts as Passed, so the key is delivered
    // normally.
    bool consumed = false;
    if (answered) {
        Reader reader(m_dbus, message);
        consumed = reader.Basic<dbus_bool_t>(DBUS_TYPE_BOOLEAN).value_or(FALSE) != FALSE;
    }
    // False when no held key waits on this serial. Handle then goes on to treat the message some
    // other way.
    if (!m_keys.Answer(serial, consumed ? KeyVerdict::Consumed : KeyVerdict::Passed))
        return false;
    // An answer can free the keys queued behind the one it answers, so release runs right away
    // instead of waiting for a deadline.
    ReleaseKeys(Clock::now());
    return true;
}

// Matches on member name alone, whatever the signal's sender or path. Returns false for a
// malformed listener signal so Handle can pass it on.
bool AtspiAdapter::TakeListenerChange(DBusMessage* message)
{
    const char* member = m_dbus.dbus_message_get_member(message);
    if (!member)
        return false;
    std::string_view name = member;
    Reader reader(m_dbus, message);
    if (name == "EventListenerRegistered" || name == "EventListenerDeregistered") {
        std::string client = reader.String().value_or("");
        std::optional<std::string> event = reader.String();
        if (!event)
            return false;
        if (name == "EventListenerRegistered")
            m_listeners.AddEvent(client, *event);
        else
            m_listeners.RemoveEvent(client, *event);
        return true;
    }
    if (name == "KeystrokeListenerRegistered" || name == "KeystrokeListenerDeregistered") {
        if (reader.Type() != DBUS_TYPE_STRUCT)
            return false;
        Reader listener(m_dbus, reader.Iter());
        std::string client = listener.String().value_or("");
        auto path = listener.Basic<const char*>(DBUS_TYPE_OBJECT_PATH);
        if (!path)
            return false;
        if (name == "KeystrokeListenerRegistered")
            m_listeners.AddKeystrokes(client, *path);
        else
            m_listeners.RemoveKeystrokes(client, *path);
        return true;
    }
    if (name == "NameOwnerChanged") {
        // Arguments are (name, old owner, new owner). An empty new owner means the name left the
        // bus. A missing third argument reads as "x", so it never counts as a departure.
        std::string client = reader.String().value_or("");
        reader.Skip();
        if (reader.String().value_or("x").empty())
            m_listeners.RemoveClient(client);
        return true;
    }
    return false;
}

// Returns the key for immediate delivery, or null when it has been held. A held key is later
// posted through m_post by ReleaseKeys or ReleaseAllKeys.
std::optional<Event> AtspiAdapter::OfferKey(
    const Event& key, const AtspiKeyStroke& stroke, Clock::time_point now)
{
    std::optional<uint32_t> question;
    if (m_listeners.AnyKeystrokes()) {
        DBusMessage* call = m_dbus.dbus_message_new_method_call(
            k_registry, k_controller_path, k_controller, "NotifyListenersSync");
        DBusMessageIter iter;
        m_dbus.dbus_message_iter_init_append(call, &iter);
        // A key that types something visible is told by its text, any other by its keysym's name.
        bool is_text = !stroke.text.empty() && uint8_t(stroke.text[0]) > 0x20 && stroke.text[0] != 0x7f;
        Writer(m_dbus, iter).Container(DBUS_TYPE_STRUCT, nullptr, [&](Writer& w) {
            // Narrowed to the wire types: keycode and modifiers to 16 bits, keysym and time to 32
            // bits.
            w.Number<uint32_t>(uint32_t(stroke.kind));
            w.Number<int32_t>(int32_t(stroke.keysym));
            w.Number<int16_t>(int16_t(stroke.keycode));
            w.Number<int16_t>(int16_t(stroke.modifiers));
            w.Number<int32_t>(int32_t(stroke.time));
            w.String(is_text ? stroke.text : stroke.keysym_name);
            w.Bool(is_text);
        });
        uint32_t serial = 0;
        // Without a sent question the key is still held when others are queued, so it cannot
        // overtake keys waiting for an answer.
        if (m_dbus.dbus_connection_send(m_connection, call, &serial))
            question = serial;
        m_dbus.dbus_message_unref(call);
    }
    if (!question && m_keys.Empty())
        return key;
    // Each key gets a deadline k_key_answer_deadline from now, so an unanswered question does not
    // hold it forever.
    m_keys.Hold(key, question, now + k_key_answer_deadline);
    return std::nullopt;
}

void AtspiAdapter::ReleaseKeys(Clock::time_point now)
{
    // Keys are posted in the order m_keys returns them.
    for (const Event& key : m_keys.Release(now))
        m_post(key);
}

void AtspiAdapter::ReleaseAllKeys()
{
    for (const Event& key : m_keys.ReleaseAll())
        m_post(key);
}

// Bridges the C callback to the member function; adapter is the this passed to add_filter.
unsigned AtspiAdapter::HandleMessage(DBusConnection*, DBusMessage* message, void* adapter)
{
    return static_cast<AtspiAdapter*>(adapter)->Handle(message);
}

// For example, id 42 gives ".../accessible/42".
std::string AtspiAdapter::PathOf(uint64_t id) const
{
    return k_node_prefix + std::to_string(id);
}

bool AtspiAdapter::IsRoot(const char* path) const
{
    // A null path is never the root.
    return path && std::strcmp(path, k_root_path) == 0;
}

std::optional<AtspiAdapter::Located> AtspiAdapter::Locate(const char* path) const
{
    // The root path shares the node prefix, so it is excluded explicitly.
    if (!path || std::strncmp(path, k_node_prefix, std::strlen(k_node_prefix)) != 0 || IsRoot(path))
        return std::nullopt;
    const char* digits = path + std::strlen(k_node_prefix);
    char* end = nullptr;
    uint64_t id = std::strtoull(digits, &end, 10);
    // Everything after the prefix must be digits up to the end: ".../accessible/12x" names no
    // node.
    if (end == digits || *end != '\0')
        return std::nullopt;
    // Searches every served window's tree and takes the first node found with that id.
    for (const auto& [window, served] : m_windows) {
        if (const AccessibleNode* node = FindAccessible(served.tree, id))
            return Located { window, &served, node };
    }
    return std::nullopt;
}

unsigned AtspiAdapter::Handle(DBusMessage* message)
{
    int type = m_dbus.dbus_message_get_type(message);
    // The Embed reply is matched first. Its struct carries the desktop's bus name and path, which
    // become the root's Parent.
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && m_embed_serial != 0
        && m_dbus.dbus_message_get_reply_serial(message) == m_embed_serial) {
        Reader reader(m_dbus, message);
        if (reader.Type() == DBUS_TYPE_STRUCT) {
            Reader desktop(m_dbus, reader.Iter());
            m_desktop_name = desktop.String().value_or("");
            if (auto path = desktop.Basic<const char*>(DBUS_TYPE_OBJECT_PATH))
                m_desktop_path = *path;
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    // Error replies are included, so a failed keystroke question still releases its key as Passed.
    if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR)
        && TakeListenerAnswer(message))
        return DBUS_HANDLER_RESULT_HANDLED;
    if (type == DBUS_MESSAGE_TYPE_SIGNAL && TakeListenerChange(message))
        return DBUS_HANDLER_RESULT_HANDLED;
    // Other signals stay unhandled so that other filters on the connection see them; this check
    // only notes the connection's loss.
    if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
        const char* interface = m_dbus.dbus_message_get_interface(message);
        const char* member = m_dbus.dbus_message_get_member(message);
        if (interface && member && std::strcmp(interface, "org.freedesktop.DBus.Local") == 0
            && std::strcmp(member, "Disconnected") == 0)
            m_connected = false;
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (type != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    const char* path = m_dbus.dbus_message_get_path(message);
    std::string interface = m_dbus.dbus_message_get_interface(message)
        ? m_dbus.dbus_message_get_interface(message)
        : "";
    std::string member
        = m_dbus.dbus_message_get_member(message) ? m_dbus.dbus_message_get_member(message) : "";

    // The order of tests matters: the cache path and the Introspectable and Properties interfaces
    // are tested before the path, so they apply to any object.
    DBusMessage* reply = nullptr;
    if (path && std::strcmp(path, k_cache_path) == 0 && member == "GetItems") {
        reply = AnswerCache(message);
    } else if (interface == k_introspectable && member == "Introspect") {
        reply = AnswerIntrospect(message, path);
    } else if (interface == k_properties) {
        reply = AnswerProperties(message, path, member);
    } else if (IsRoot(path)) {
        reply = AnswerRoot(message, interface, member);
    } else if (std::optional<Located> at = Locate(path)) {
        reply = AnswerNode(message, *at, interface, member);
    } else if (path && std::strncmp(path, k_node_prefix, std::strlen(k_node_prefix)) == 0) {
        // A node path whose id is in no tree gets UnknownObject, not UnknownMethod.
        reply = m_dbus.dbus_message_new_error(message, "org.freedesktop.DBus.Error.UnknownObject", path);
    }
    if (!reply) {
        // "/org/a11y/atspi" is 15 characters long. Calls to other paths are left for other
        // handlers; calls inside it get an UnknownMethod error. A call with a null path also gets
        // the error.
        if (path && std::strncmp(path, "/org/a11y/atspi", 15) != 0)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        reply = m_dbus.dbus_message_new_error(
            message, "org.freedesktop.DBus.Error.UnknownMethod", (interface + "." + member).c_str());
    }
    // The reply is built even when the caller asked for none, and it is always released.
    if (!m_dbus.dbus_message_get_no_reply(message))
        m_dbus.dbus_connection_send(m_connection, reply, nullptr);
    m_dbus.dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

// A (so) struct of bus name and object path, the form every object reference takes.
void AtspiAdapter::AppendReference(DBusMessageIter& iter, const std::string& name, const std::string& path)
{
    Writer(m_dbus, iter).Container(DBUS_TYPE_STRUCT, nullptr, [&](Writer& w) {
        w.String(name);
        w.Path(path);
    });
}

void AtspiAdapter::AppendNodeReference(DBusMessageIter& iter, uint64_t id)
{
    AppendReference(iter, m_unique_name, PathOf(id));
}

void AtspiAdapter::AppendTextAttributes(
    DBusMessageIter& iter, const std::optional<AccessibleTextStyle>& style)
{
    // An a{ss} array, empty when there is no style.
    Writer(m_dbus, iter).Container(DBUS_TYPE_ARRAY, "{ss}", [&](Writer& a) {
        for (const auto& attribute : TextAttributes(style)) {
            a.Container(DBUS_TYPE_DICT_ENTRY, nullptr, [&](Writer& entry) {
                entry.String(attribute.first);
                entry.String(attribute.second);
            });
        }
    });
}

void AtspiAdapter::AppendNullReference(DBusMessageIter& iter)
{
    // An empty bus name with the null path.
    AppendReference(iter, "", k_null_path);
}

// A nested node's position among its parent's children. A window's root node has no parent in its
// tree, so its index is its window's position in m_order, the root object's child list.
int AtspiAdapter::IndexInParent(const Located& at) const
{
    if (const AccessibleNode* parent = AccessibleParent(at.served->tree, at.node->id)) {
        for (size_t i = 0; i < parent->children.size(); ++i) {
            if (parent->children[i].id == at.node->id)
                return int(i);
        }
        return -1;
    }
    // If the window is missing from m_order this gives m_order.size().
    return int(std::find(m_order.begin(), m_order.end(), at.window) - m_order.begin());
}

// What a client would otherwise ask of each node one call at a time, for the whole tree at once.
DBusMessage* AtspiAdapter::AnswerCache(DBusMessage* call)
{
    DBusMessage* reply = m_dbus.dbus_message_new_method_return(call);
    DBusMessageIter iter;
    m_dbus.dbus_message_iter_init_append(reply, &iter);
    // Each item is (node, application, parent, index, child count, interfaces, name, role,
    // description, state words).
    Writer(m_dbus, iter).Container(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", [&](Writer& items) {
        // The lambda takes itself as a parameter so it can recurse, since a lambda cannot name
        // itself.
        auto item = [&](const auto& self, Window* window, const Served& served, const AccessibleNode& node,
                        const AccessibleNode* parent) -> void {
            Located at { window, &served, &node };
            items.Container(DBUS_TYPE_STRUCT, nullptr, [&](Writer& w) {
                AppendNodeReference(w.Iter(), node.id);
                AppendReference(w.Iter(), m_unique_name, k_root_path);
                if (parent)
                    AppendNodeReference(w.Iter(), parent->id);
                else
                    AppendReference(w.Iter(), m_unique_name, k_root_path);
                w.Number<int32_t>(IndexInParent(at));
                w.Number<int32_t>(int(node.children.size()));
                w.Container(DBUS_TYPE_ARRAY, "s", [&](Writer& names) {
                    for (const std::string& name : InterfacesOf(node))
                        names.String(name);
                });
                w.String(node.name);
                w.Number<uint32_t>(RoleNumber(node.role));
                // The description, always empty, as in the Description property.
                w.String("");
                uint64_t bits = StateBits(node);
                // Low word first, then high word, as in GetState.
                w.Container(DBUS_TYPE_ARRAY, "u", [&](Writer& words) {
                    words.Number<uint32_t>(uint32_t(bits));
                    words.Number<uint32_t>(uint32_t(bits >> 32));
                });
            });
            for (const AccessibleNode& child : node.children)
                self(self, window, served, child, &node);
        };
        // Windows come in m_order and each tree in preorder, so a parent's item always comes
        // before its children's.
        for (Window* window : m_order) {
            const Served& served = m_windows.at(window);
            item(item, window, served, served.tree, nullptr);
        }
    });
    return reply;
}

// The interfaces each object answers, for a client that asks the bus's own way.
DBusMessage* AtspiAdapter::AnswerIntrospect(DBusMessage* call, const char* path)
{
    std::vector<std::string> interfaces;
    if (IsRoot(path))
        interfaces = { k_accessible, k_application };
    else if (path && std::strcmp(path, k_cache_path) == 0)
        interfaces = { "org.a11y.atspi.Cache" };
    else if (std::optional<Located> at = Locate(path))
        interfaces = InterfacesOf(*at->node);
    else
        return nullptr;
    std::string xml = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                      "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n";
    // Every known object also answers Properties and Introspectable, though InterfacesOf does not
    // list them.
    interfaces.emplace_back(k_properties);
    interfaces.emplace_back(k_introspectable);
    for (const std::string& name : interfaces)
        xml += "  <interface name=\"" + name + "\"/>\n";
    xml += "</node>\n";
    DBusMessage* reply = m_dbus.dbus_message_new_method_return(call);
    DBusMessageIter iter;
    m_dbus.dbus_message_iter_init_append(reply, &iter);
    Writer(m_dbus, iter).String(xml);
    return reply;
}

// Has to agree with the gates in AnswerNode and AppendProperty: Value only with a range, Text only
// for labels, Action only when Pressable.
std::vector<std::string> AtspiAdapter::InterfacesOf(const AccessibleNode& node) const
{
    std::vector<std::string> interfaces { k_accessible, k_component };
    if (node.range)
        interfaces.emplace_back(k_value);
    if (node.role == AccessibleRole::Label)
        interfaces.emplace_back(k_text);
    if (node.Has(AccessibleState::Pressable))
        interfaces.emplace_back(k_action);
    return interfaces;
}

Rect AtspiAdapter::ScreenBounds(const Located& at, uint32_t coordinate_type) const
{
    // Bounds are stored in client coordinates. For a node at (10, 20) in a window whose origin is
    // (100, 200), screen coordinates give (110, 220) and window coordinates give (10, 20).
    Rect bounds = at.node->bounds;
    if (coordinate_type == k_coordinates_window || coordinate_type == k_coordinates_screen) {
        // origin() is called at each query, so a moved window reports where it is now without a
        // new tree.
        Point origin = coordinate_type == k_coordinates_screen ? at.served->origin() : Point {};
        bounds = bounds.Translated(origin.x, origin.y);
    } else if (const AccessibleNode* parent = AccessibleParent(at.served->tree, at.node->id)) {
        bounds = bounds.Translated(-parent->bounds.x, -parent->bounds.y);
    }
    return bounds;
}

DBusMessage* AtspiAdapter::AnswerRoot(
    DBusMessage* call, const std::string& interface, const std::string& member)
{
    DBusMessage* reply = m_dbus.dbus_message_new_method_return(call);
    DBusMessageIter iter;
    m_dbus.dbus_message_iter_init_append(reply, &iter);
    Writer w(m_dbus, iter);
    Reader args(m_dbus, call);
    std::vector<Window*> shown;
    for (Window* window : m_order)
        shown.push_back(window);
    // An empty interface matches every block, so a call naming no interface finds the first member
    // with that name.
    if (interface == k_accessible || interface.empty()) {
        if (member == "GetChildren") {
            w.Container(DBUS_TYPE_ARRAY, "(so)", [&](Writer& a) {
                for (Window* window : shown)
                    AppendNodeReference(a.Iter(), m_windows.at(window).tree.id);
            });
            return reply;
        }
        if (member == "GetChildAtIndex") {
            // A missing or mistyped index reads as -1 and gets the null reference.
            int index = args.Int().value_or(-1);
            if (index >= 0 && size_t(index) < shown.size())
                AppendNodeReference(iter, m_windows.at(shown[size_t(index)]).tree.id);
            else
                AppendNullReference(iter);
            return reply;
        }
        if (member == "GetIndexInParent") {
            // The root is the application, the only child of the desktop.
            w.Number<int32_t>(0);
            return reply;
        }
        if (member == "GetRole") {
            w.Number<uint32_t>(k_role_application);
            return reply;
        }
        if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
            w.String("application");
            return reply;
        }
        if (member == "GetState") {
            // The application reports no states: both words are 0.
            w.Container(DBUS_TYPE_ARRAY, "u", [](Writer& a) {
                a.Number<uint32_t>(0);
                a.Number<uint32_t>(0);
            });
            return reply;
        }
        if (member == "GetAttributes") {
            w.Container(DBUS_TYPE_ARRAY, "{ss}", [](Writer&) {});
            return reply;
        }
        if (member == "GetRelationSet") {
            w.Container(DBUS_TYPE_ARRAY, "(ua(so))", [](Writer&) {});
            return reply;
        }
        if (member == "GetApplication") {
            AppendReference(iter, m_unique_name, k_root_path);
            return reply;
        }
        if (member == "GetInterfaces") {
            w.Container(DBUS_TYPE_ARRAY, "s", [](Writer& a) {
                a.String(k_accessible);
                a.String(k_application);
            });
            return reply;
        }
    }
    if (interface == k_application || interface.empty()) {
        if (member == "GetLocale") {
            w.String("");
            return reply;
        }
        // No peer-to-peer connection is offered: clients stay on the bus.
        if (member == "GetApplicationBusAddress") {
            w.String("");
            return reply;
        }
    }
    // An unknown member gives null, and Handle answers it with UnknownMethod.
    m_dbus.dbus_message_unref(reply);
    return nullptr;
}

DBusMessage* AtspiAdapter::AnswerNode(
    DBusMessage* call, const Located& at, const std::string& interface, const std::string& member)
{
    const AccessibleNode& node = *at.node;
    const AccessibleNode& tree = at.served->tree;
    DBusMessage* reply = m_dbus.dbus_message_new_method_return(call);
    DBusMessageIter iter;
    m_dbus.dbus_message_iter_init_append(reply, &iter);
    Writer w(m_dbus, iter);
    Reader args(m_dbus, call);
    // With no interface named, the blocks below are tried in order and the first matching member
    // answers.
    bool any = interface.empty();

    if (any || interface == k_accessible) {
        if (member == "GetChildren") {
            w.Container(DBUS_TYPE_ARRAY, "(so)", [&](Writer& a) {
                for (const AccessibleNode& child : node.children)
                    AppendNodeReference(a.Iter(), child.id);
            });
            return reply;
        }
        if (member == "GetChildAtIndex") {
            // An out-of-range or missing index gets the null reference instead of an error.
            int index = args.Int().value_or(-1);
            if (index >= 0 && size_t(index) < node.children.size())
                AppendNodeReference(iter, node.children[size_t(index)].id);
            else
                AppendNullReference(iter);
            return reply;
        }
        if (member == "GetIndexInParent") {
            w.Number<int32_t>(IndexInParent(at));
            return reply;
        }
        if (member == "GetRole") {
            w.Number<uint32_t>(RoleNumber(node.role));
            return reply;
        }
        if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
            w.String(RoleName(node.role));
            return reply;
        }
        if (member == "GetState") {
            uint64_t bits = StateBits(node);
            w.Container(DBUS_TYPE_ARRAY, "u", [&](Writer& a) {
                a.Number<uint32_t>(uint32_t(bits));
                a.Number<uint32_t>(uint32_t(bits >> 32));
            });
            return reply;
        }
        if (member == "GetAttributes") {
            w.Container(DBUS_TYPE_ARRAY, "{ss}", [](Writer&) {});
            return reply;
        }
        if (member == "GetRelationSet") {
            // A label tied to a control names it; the control is labelled by it.
            std::vector<std::pair<uint32_t, uint64_t>> relations;
            if (node.labelled_by != 0)
                relations.emplace_back(k_relation_labelled_by, node.labelled_by);
            // std::function, because the lambda calls itself. It searches only this window's tree,
            // so a label in another window is never found.
            std::function<void(const AccessibleNode&)> find_labelled = [&](const AccessibleNode& n) {
                if (n.labelled_by == node.id)
                    relations.emplace_back(k_relation_label_for, n.id);
                for (const AccessibleNode& child : n.children)
                    find_labelled(child);
            };
            find_labelled(tree);
            // One relation entry per related node, each with a single target: a label tied to two
            // sliders yields two label-for entries.
            w.Container(DBUS_TYPE_ARRAY, "(ua(so))", [&](Writer& a) {
                for (const auto& relation : relations) {
                    a.Container(DBUS_TYPE_STRUCT, nullptr, [&](Writer& s) {
                        s.Number<uint32_t>(relation.first);
                        s.Container(DBUS_TYPE_ARRAY, "(so)",
                            [&](Writer& targets) { AppendNodeReference(targets.Iter(), relation.second); });
                    });
                }
            });
            return reply;
        }
        if (member == "GetApplication") {
            AppendReference(iter, m_unique_name, k_root_path);
            return reply;
        }
        if (member == "GetInterfaces") {
            w.Container(DBUS_TYPE_ARRAY, "s", [&](Writer& a) {
                for (const std::string& name : InterfacesOf(node))
                    a.String(name);
            });
            return reply;
        }
    }
    if (any || interface == k_component) {
        if (member == "GetExtents" || member == "GetPosition" || member == "GetSize") {
            // The coordinate type defaults to screen when missing. GetPosition sends only x and y,
            // GetSize only width and height, each still wrapped in a struct.
            Rect bounds = ScreenBounds(at, args.Uint().value_or(k_coordinates_screen));
            w.Container(DBUS_TYPE_STRUCT, nullptr, [&](Writer& s) {
                if (member != "GetSize") {
                    s.Number<int32_t>(bounds.x);
                    s.Number<int32_t>(bounds.y);
                }
                if (member != "GetPosition") {
                    s.Number<int32_t>(bounds.width);
                    s.Number<int32_t>(bounds.height);
                }
            });
            return reply;
        }
        if (member == "Contains" || member == "GetAccessibleAtPoint") {
            // Missing coordinates read as 0, and a missing type as screen.
            int x = args.Int().value_or(0), y = args.Int().value_or(0);
            uint32_t coordinates = args.Uint().value_or(k_coordinates_screen);
            // Into the window's client coordinates, where the tree's bounds are.
            Point origin = coordinates == k_coordinates_screen ? at.served->origin() : Point {};
            // For parent-relative points the origin is the negated parent position, so subtracting
            // it adds the parent's offset back.
            if (coordinates != k_coordinates_screen && coordinates != k_coordinates_window) {
                if (const AccessibleNode* parent = AccessibleParent(tree, node.id))
                    origin = { -parent->bounds.x, -parent->bounds.y };
            }
            std::optional<Point> client = Moved({ x, y }, origin);
            if (member == "Contains") {
                w.Bool(client && node.bounds.Contains(*client));
                return reply;
            }
            // Searches from this node down. A hit on the node itself is answered with the null
            // reference, so only descendants are reported.
            const AccessibleNode* hit = client ? AccessibleAt(node, *client) : nullptr;
            if (hit && hit != &node)
                AppendNodeReference(iter, hit->id);
            else
                AppendNullReference(iter);
            return reply;
        }
        if (member == "GetLayer") {
            w.Number<uint32_t>(IsWindow(node.role) ? 7 : 3); // window, widget
            return reply;
        }
        if (member == "GetMDIZOrder") {
            w.Number<int16_t>(0);
            return reply;
        }
        if (member == "GetAlpha") {
            w.Number<double>(1.0);
            return reply;
        }
        if (member == "GrabFocus") {
            // The request is posted whatever the node is. The answer is true for focusable nodes
            // and windows, before the toolkit has acted.
            m_post({ .kind = EventKind::AccessibleFocus, .window = at.window, .node = node.id });
            w.Bool(node.Has(AccessibleState::Focusable) || IsWindow(node.role));
            return reply;
        }
    }
    if ((any || interface == k_action) && node.Has(AccessibleState::Pressable)) {
        if (member == "GetActions") {
            w.Container(DBUS_TYPE_ARRAY, "(sss)", [](Writer& a) {
                a.Container(DBUS_TYPE_STRUCT, nullptr,
                    [](Writer& s) { s.String(k_click), s.String(""), s.String(""); });
            });
            return reply;
        }
        if (member == "GetName" || member == "GetLocalizedName" || member == "GetDescription"
            || member == "GetKeyBinding") {
            // Comparing the optional with 0 is false when the index is missing, so a missing index
            // gets the empty string.
            bool named = args.Int() == 0 && (member == "GetName" || member == "GetLocalizedName");
            w.String(named ? k_click : "");
            return reply;
        }
        if (member == "DoAction") {
            // Pressed as a click would press it, where the window takes input.
            bool done = args.Int() == 0 && node.Has(AccessibleState::Enabled);
            if (done)
                m_post({ .kind = EventKind::AccessiblePress, .window = at.window, .node = node.id });
            w.Bool(done);
            return reply;
        }
    }
    if ((any || interface == k_text) && node.role == AccessibleRole::Label) {
        if (member == "GetText") {
            // The defaults 0 and -1 make a call without arguments read the whole text.
            int start = args.Int().value_or(0), end = args.Int().value_or(-1);
            w.String(Characters(node.text, start, end));
            return reply;
        }
        if (member == "GetCharacterAtOffset") {
            int offset = args.Int().value_or(0);
            // An offset outside the text answers 0.
            bool inside = offset >= 0 && size_t(offset) < CharacterCount(node.text);
            w.Number<int32_t>(inside ? int32_t(CodePoint(Characters(node.text, offset, offset + 1))) : 0);
            return reply;
        }
        if (member == "GetTextAtOffset" || member == "GetTextBeforeOffset" || member == "GetTextAfterOffset"
            || member == "GetStringAtOffset") {
            int offset = args.Int().value_or(0);
            uint32_t unit = args.Uint().value_or(0);
            // GetStringAtOffset takes a granularity, the other three take a boundary type; both
            // use the same numeric argument.
            std::optional<TextBoundary> boundary
                = member == "GetStringAtOffset" ? BoundaryOfGranularity(unit) : BoundaryOfType(unit);
            if (!boundary) {
                m_dbus.dbus_message_unref(reply);
                return m_dbus.dbus_message_new_error(
                    call, "org.freedesktop.DBus.Error.InvalidArgs", "no such text boundary");
            }
            TextSide side = member == "GetTextBeforeOffset" ? TextSide::Before
                : member == "GetTextAfterOffset"            ? TextSide::After
                                                            : TextSide::At;
            // TextPiece counts characters in the same way as Characters, so the span's offsets
            // select the same characters.
            TextSpan span = TextPiece(node.text, offset, *boundary, side);
            w.String(Characters(node.text, span.start, span.end));
            w.Number<int32_t>(span.start);
            w.Number<int32_t>(span.end);
            return reply;
        }
        if (member == "GetCharacterExtents" || member == "GetRangeExtents") {
            // For one character, end is start + 1, except for a negative start or INT32_MAX, where
            // end equals start so that no overflow occurs; the empty range then has no box.
            int start = args.Int().value_or(-1);
            // A character outside the text has no box.
            int end = member == "GetRangeExtents" ? args.Int().value_or(-1)
                : start >= 0 && start < INT32_MAX ? start + 1
                                                  : start;
            Rect bounds = ScreenBounds(at, args.Uint().value_or(k_coordinates_screen));
            // min and max make a reversed range (5, 2) read as (2, 5).
            Rect box = RangeBox(node.character_boxes, std::min(start, end), std::max(start, end));
            // The character boxes are relative to the node. A box (3, 0, 7, 12) in a node at
            // screen (110, 220) becomes (113, 220, 7, 12). An empty box is sent unplaced.
            if (!box.IsEmpty())
                box = PlacedIn(box, bounds);
            for (int number : { box.x, box.y, box.width, box.height })
                w.Number<int32_t>(number);
            return reply;
        }
        if (member == "GetOffsetAtPoint") {
            int x = args.Int().value_or(0), y = args.Int().value_or(0);
            Rect bounds = ScreenBounds(at, args.Uint().value_or(k_coordinates_screen));
            // Subtracting the node's position in the requested coordinates gives a point relative
            // to the node, the same frame as the character boxes.
            std::optional<Point> inside = Moved({ x, y }, { bounds.x, bounds.y });
            w.Number<int32_t>(inside ? CharacterAtPoint(node.character_boxes, *inside) : -1);
            return reply;
        }
        // No text here can be selected, so there are no selections to report.
        if (member == "GetNSelections") {
            w.Number<int32_t>(0);
            return reply;
        }
        if (member == "GetSelection") {
            w.Number<int32_t>(0);
            w.Number<int32_t>(0);
            return reply;
        }
        // One run holds the whole text, in the node's one style.
        if (member == "GetAttributeRun" || member == "GetAttributes") {
            // The offset is read and ignored, since one run covers the whole text.
            args.Int();
            bool defaults
                = member == "GetAttributeRun" && args.Basic<dbus_bool_t>(DBUS_TYPE_BOOLEAN).value_or(FALSE);
            // The node's style counts as its default. A run's own attributes are therefore empty,
            // and the style appears only when the caller asks for defaults to be included.
            // GetAttributes reads no flag and always answers empty.
            AppendTextAttributes(iter, defaults ? node.text_style : std::nullopt);
            w.Number<int32_t>(0);
            w.Number<int32_t>(int(CharacterCount(node.text)));
            return reply;
        }
        if (member == "GetDefaultAttributes" || member == "GetDefaultAttributeSet") {
            AppendTextAttributes(iter, node.text_style);
            return reply;
        }
        // The offset is ignored. An unknown attribute name answers an empty string.
        if (member == "GetAttributeValue") {
            args.Int();
            std::string name = args.String().value_or("");
            std::string value;
            for (const auto& [key, text] : TextAttributes(node.text_style)) {
                if (key == name)
                    value = text;
            }
            w.String(value);
            return reply;
        }
    }
    m_dbus.dbus_message_unref(reply);
    return nullptr;
}

DBusMessage* AtspiAdapter::AnswerProperties(DBusMessage* call, const char* path, const std::string& member)
{
    Reader args(m_dbus, call);
    // The first argument of Get, GetAll and Set is the interface name.
    std::string interface = args.String().value_or("");
    DBusMessage* reply = nullptr;
    if (member == "Get") {
        std::string name = args.String().value_or("");
        reply = m_dbus.dbus_message_new_method_return(call);
        DBusMessageIter iter;
        m_dbus.dbus_message_iter_init_append(reply, &iter);
        if (!AppendProperty(iter, path, interface, name)) {
            m_dbus.dbus_message_unref(reply);
            return m_dbus.dbus_message_new_error(
                call, "org.freedesktop.DBus.Error.UnknownProperty", (interface + "." + name).c_str());
        }
        return reply;
    }
    if (member == "GetAll") {
        // The properties GetAll may list for each interface. Component has no properties, so
        // GetAll for it answers an empty dictionary.
        static const std::vector<std::pair<const char*, std::vector<const char*>>> k_all = {
            { k_accessible, { "Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId" } },
            { k_application, { "ToolkitName", "Version", "AtspiVersion", "Id" } },
            { k_value, { "MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue" } },
            { k_text, { "CharacterCount", "CaretOffset" } },
            { k_action, { "NActions" } },
        };
        reply = m_dbus.dbus_message_new_method_return(call);
        DBusMessageIter iter;
        m_dbus.dbus_message_iter_init_append(reply, &iter);
        Writer(m_dbus, iter).Container(DBUS_TYPE_ARRAY, "{sv}", [&](Writer& a) {
            for (const auto& [owner, names] : k_all) {
                if (interface != owner)
                    continue;
                for (const char* name : names) {
                    // Written into a scratch message first: only properties this object has are listed.
                    DBusMessage* scratch = m_dbus.dbus_message_new_method_return(call);
                    DBusMessageIter scratch_iter;
                    m_dbus.dbus_message_iter_init_append(scratch, &scratch_iter);
                    bool has = AppendProperty(scratch_iter, path, interface, name);
                    m_dbus.dbus_message_unref(scratch);
                    if (!has)
                        continue;
                    a.Container(DBUS_TYPE_DICT_ENTRY, nullptr, [&](Writer& entry) {
                        entry.String(name);
                        AppendProperty(entry.Iter(), path, interface, name);
                    });
                }
            }
        });
        return reply;
    }
    if (member == "Set") {
        std::string name = args.String().value_or("");
        // Only the root's Application Id can be set on the root.
        if (IsRoot(path) && interface == k_application && name == "Id") {
            // An id names, it does not measure: only a whole int32 is one.
            std::optional<int> id = WholeInt(args.Number());
            if (!id)
                return m_dbus.dbus_message_new_error(
                    call, "org.freedesktop.DBus.Error.InvalidArgs", "Id is an int32");
            m_application_id = *id;
            return m_dbus.dbus_message_new_method_return(call);
        }
        std::optional<Located> at = Locate(path);
        if (at && interface == k_value && name == "CurrentValue") {
            // Refusals are checked before the number is read, so a slider that is read-only gets
            // PropertyReadOnly whatever value is sent.
            switch (AccessibleValueAccess(*at->node)) {
            case ValueAccess::NoValue:
                return m_dbus.dbus_message_new_error(
                    call, "org.freedesktop.DBus.Error.UnknownProperty", "Value.CurrentValue");
            case ValueAccess::ReadOnly:
                return m_dbus.dbus_message_new_error(
                    call, "org.freedesktop.DBus.Error.PropertyReadOnly", "Value.CurrentValue");
            case ValueAccess::NotEnabled:
                return m_dbus.dbus_message_new_error(
                    call, "org.freedesktop.DBus.Error.AccessDenied", "the window takes no input now");
            case ValueAccess::Settable:
                break;
            }
            std::optional<double> number = args.Number();
            // A double or int32, possibly in a variant, rounded and kept within int. NaN and the
            // infinities are refused.
            std::optional<int> value = number ? AccessibleValueOf(*number) : std::nullopt;
            if (!value)
                return m_dbus.dbus_message_new_error(
                    call, "org.freedesktop.DBus.Error.InvalidArgs", "CurrentValue is a finite number");
            // The toolkit clamps it to the range, as a user's move.
            m_post({ .kind = EventKind::AccessibleSetValue,
                .window = at->window,
                .node = at->node->id,
                .value = *value });
            // The answer is sent before the toolkit applies the value, so success does not mean
            // the value took.
            return m_dbus.dbus_message_new_method_return(call);
        }
        // Any other Set is refused as read-only, including sets on unknown paths.
        return m_dbus.dbus_message_new_error(
            call, "org.freedesktop.DBus.Error.PropertyReadOnly", (interface + "." + name).c_str());
    }
    // Any other Properties member gives null, and Handle answers it with UnknownMethod.
    return nullptr;
}

bool AtspiAdapter::AppendProperty(
    DBusMessageIter& iter, const char* path, const std::string& interface, const std::string& name)
{
    Writer w(m_dbus, iter);
    // Each helper writes one variant. A known property writes and then returns true through the
    // comma operator; an unknown one writes nothing and returns false.
    auto variant
        = [&](const char* signature, const auto& fill) { w.Container(DBUS_TYPE_VARIANT, signature, fill); };
    auto string = [&](const std::string& value) { variant("s", [&](Writer& v) { v.String(value); }); };
    auto integer = [&](int value) { variant("i", [&](Writer& v) { v.Number<int32_t>(value); }); };
    auto number = [&](double value) { variant("d", [&](Writer& v) { v.Number<double>(value); }); };
    auto reference = [&](const std::string& bus_name, const std::string& object) {
        variant("(so)", [&](Writer& v) { AppendReference(v.Iter(), bus_name, object); });
    };

    if (IsRoot(path)) {
        if (interface == k_accessible) {
            if (name == "Name")
                return string(m_application_name), true;
            if (name == "Description" || name == "Locale" || name == "AccessibleId")
                return string(""), true;
            if (name == "ChildCount")
                return integer(int(m_order.size())), true;
            if (name == "Parent") {
                // Before the Embed reply arrives the parent is the null reference.
                if (m_desktop_path.empty())
                    reference("", k_null_path);
                else
                    reference(m_desktop_name, m_desktop_path);
                return true;
            }
        }
        if (interface == k_application) {
            if (name == "ToolkitName")
                return string("zoom"), true;
            if (name == "Version")
                return string("1.0"), true;
            if (name == "AtspiVersion")
                return string("2.1"), true;
            if (name == "Id")
                return integer(m_application_id), true;
        }
        return false;
    }
    std::optional<Located> at = Locate(path);
    if (!at)
        return false;
    const AccessibleNode& node = *at->node;
    if (interface == k_accessible) {
        if (name == "Name")
            return string(node.name), true;
        if (name == "Description" || name == "Locale")
            return string(""), true;
        if (name == "AccessibleId")
            return string(std::to_string(node.id)), true;
        if (name == "ChildCount")
            return integer(int(node.children.size())), true;
        if (name == "Parent") {
            if (const AccessibleNode* parent = AccessibleParent(at->served->tree, node.id))
                reference(m_unique_name, PathOf(parent->id));
            else
                reference(m_unique_name, k_root_path);
            return true;
        }
    }
    // Sent as doubles, as the Value interface expects; a node without a range has no Value
    // properties.
    if (interface == k_value && node.range) {
        if (name == "MinimumValue")
            return number(node.range->min), true;
        if (name == "MaximumValue")
            return number(node.range->max), true;
        if (name == "MinimumIncrement")
            return number(node.range->step), true;
        if (name == "CurrentValue")
            return number(node.range->value), true;
    }
    if (interface == k_action && node.Has(AccessibleState::Pressable) && name == "NActions")
        return integer(1), true;
    if (interface == k_text && node.role == AccessibleRole::Label) {
        if (name == "CharacterCount")
            return integer(int(CharacterCount(node.text))), true;
        if (name == "CaretOffset")
            return integer(-1), true;
    }
    return false;
}

void AtspiAdapter::Emit(const std::string& path, const char* interface, const char* member,
    const std::string& detail, int detail1, int detail2, const std::function<void(DBusMessageIter&)>& value,
    const char* signature)
{
    // Nothing is built or sent unless some listener wants this event.
    if (!m_listeners.Wants(AtspiEventName(interface, member, detail)))
        return;
    DBusMessage* signal = m_dbus.dbus_message_new_signal(path.c_str(), interface, member);
    DBusMessageIter iter;
    m_dbus.dbus_message_iter_init_append(signal, &iter);
    Writer w(m_dbus, iter);
    // Body: detail string, two integers, one variant value, then an empty properties dictionary.
    w.String(detail);
    w.Number<int32_t>(detail1);
    w.Number<int32_t>(detail2);
    w.Container(DBUS_TYPE_VARIANT, signature, [&](Writer& v) { value(v.Iter()); });
    w.Container(DBUS_TYPE_ARRAY, "{sv}", [](Writer&) {});
    m_dbus.dbus_connection_send(m_connection, signal, nullptr);
    m_dbus.dbus_message_unref(signal);
}

void AtspiAdapter::EmitChildrenChanged(const std::string& parent_path, bool added, int index, uint64_t child)
{
    // detail1 is the child's index in the parent: the new index on add, the old index on remove.
    Emit(
        parent_path, k_event_object, "ChildrenChanged", added ? "add" : "remove", index, 0,
        [&](DBusMessageIter& v) { AppendNodeReference(v, child); }, "(so)");
}

void AtspiAdapter::EmitChanges(const AccessibleNode& before, const AccessibleNode& after)
{
    auto zero = [&](DBusMessageIter& v) { Writer(m_dbus, v).Number<int32_t>(0); };
    // AccessibleChanges reports only ids found in both trees, so old_node and node are both set
    // here.
    for (const AccessibleChange& change : AccessibleChanges(before, after)) {
        const AccessibleNode* old_node = FindAccessible(before, change.id);
        const AccessibleNode* node = FindAccessible(after, change.id);
        std::string path = PathOf(change.id);
        switch (change.kind) {
        case AccessibleChange::Kind::ValueChanged:
            Emit(
                path, k_event_object, "PropertyChange", "accessible-value", 0, 0,
                [&](DBusMessageIter& v) {
                    // A range that disappeared is reported as 0.
                    Writer(m_dbus, v).Number<double>(node->range ? node->range->value : 0);
                },
                "d");
            break;
        case AccessibleChange::Kind::NameChanged:
            Emit(
                path, k_event_object, "PropertyChange", "accessible-name", 0, 0,
                [&](DBusMessageIter& v) { Writer(m_dbus, v).String(node->name); }, "s");
            break;
        case AccessibleChange::Kind::TextChanged:
            Emit(
                path, k_event_object, "TextChanged", "delete", 0, int(CharacterCount(old_node->text)),
                [&](DBusMessageIter& v) { Writer(m_dbus, v).String(old_node->text); }, "s");
            Emit(
                path, k_event_object, "TextChanged", "insert", 0, int(CharacterCount(node->text)),
                [&](DBusMessageIter& v) { Writer(m_dbus, v).String(node->text); }, "s");
            break;
        case AccessibleChange::Kind::BoundsChanged:
            Emit(
                path, k_event_object, "BoundsChanged", "", 0, 0,
                [&](DBusMessageIter& v) {
                    Writer(m_dbus, v).Container(DBUS_TYPE_STRUCT, nullptr, [&](Writer& s) {
                        // Sent in client coordinates, as stored, without the window's origin.
                        s.Number<int32_t>(node->bounds.x);
                        s.Number<int32_t>(node->bounds.y);
                        s.Number<int32_t>(node->bounds.width);
                        s.Number<int32_t>(node->bounds.height);
                    });
                },
                "(iiii)");
            break;
        case AccessibleChange::Kind::StatesChanged:
            // One StateChanged per mapped protocol state whose bit changed, so a Visible change
            // sends both visible and showing.
            for (const StateMapping& state : k_states) {
                bool was = old_node->Has(state.ours), is = node->Has(state.ours);
                if (was == is)
                    continue;
                Emit(path, k_event_object, "StateChanged", state.name, is ? 1 : 0, 0, zero, "i");
                // Gaining focus also sends a Focus event; losing it sends only the StateChanged.
                if (state.ours == AccessibleState::Focused && is)
                    Emit(path, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, zero, "i");
                if (state.ours == AccessibleState::Active && IsWindow(node->role))
                    Emit(
                        path, "org.a11y.atspi.Event.Window", is ? "Activate" : "Deactivate", "", 0, 0,
                        [&](DBusMessageIter& v) { Writer(m_dbus, v).String(node->name); }, "s");
            }
            break;
        case AccessibleChange::Kind::ChildrenChanged:
            // Removals first, with their old indices, then additions, with their new indices.
            // Children that were only reordered send nothing here.
            for (size_t i = 0; i < old_node->children.size(); ++i) {
                uint64_t id = old_node->children[i].id;
                if (!std::any_of(node->children.begin(), node->children.end(),
                        [id](const AccessibleNode& c) { return c.id == id; }))
                    EmitChildrenChanged(path, false, int(i), id);
            }
            for (size_t i = 0; i < node->children.size(); ++i) {
                uint64_t id = node->children[i].id;
                if (!std::any_of(old_node->children.begin(), old_node->children.end(),
                        [id](const AccessibleNode& c) { return c.id == id; }))
                    EmitChildrenChanged(path, true, int(i), id);
            }
            break;
        }
    }
}

// The first tree for a window adds it as a new child of the root. Later trees replace the stored
// one and send only the differences.
void AtspiAdapter::SetTree(Window& window, const AccessibleNode& tree, ClientOrigin origin)
{
    auto found = m_windows.find(&window);
    if (found == m_windows.end()) {
        // The tree is copied, so the caller's tree need not outlive the call.
        m_windows.emplace(&window, Served { tree, std::move(origin) });
        m_order.push_back(&window);
        // The new window goes last in m_order, so its index is the new size minus one.
        EmitChildrenChanged(k_root_path, true, int(m_order.size() - 1), tree.id);
        auto zero = [&](DBusMessageIter& v) { Writer(m_dbus, v).Number<int32_t>(0); };
        if (tree.Has(AccessibleState::Active))
            Emit(
                PathOf(tree.id), "org.a11y.atspi.Event.Window", "Activate", "", 0, 0,
                [&](DBusMessageIter& v) { Writer(m_dbus, v).String(tree.name); }, "s");
        // A new window's focused node is announced directly, since there is no earlier tree to
        // compare against.
        if (const AccessibleNode* focused = FocusedAccessible(tree)) {
            Emit(PathOf(focused->id), k_event_object, "StateChanged", "focused", 1, 0, zero, "i");
            Emit(PathOf(focused->id), "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, zero, "i");
        }
    } else {
        // The old tree is moved out before the new one is stored, so EmitChanges can compare the
        // two.
        AccessibleNode before = std::move(found->second.tree);
        found->second.tree = tree;
        found->second.origin = std::move(origin);
        EmitChanges(before, tree);
    }
}

void AtspiAdapter::RemoveWindow(Window& window)
{
    auto found = m_windows.find(&window);
    // A window that was never served is ignored.
    if (found == m_windows.end())
        return;
    auto position = std::find(m_order.begin(), m_order.end(), &window);
    // The index is taken before erasing, so the remove event carries the position the window had.
    int index = int(position - m_order.begin());
    uint64_t id = found->second.tree.id;
    m_order.erase(position);
    m_windows.erase(found);
    EmitChildrenChanged(k_root_path, false, index, id);
}

}
