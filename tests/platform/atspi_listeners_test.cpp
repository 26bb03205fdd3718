// SPDX-License-Identifier: MIT
// The adapter is quiet while nobody listens: it sends the events some client registered for
// (matched as at-spi matches them) and offers keys to the registry only while keystroke
// listeners are there, holding a key back until the registry says whether it was consumed.

#include "platform/atspi/atspi_listeners.h"
#include "tests/support/atspi_loopback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::AtspiEventCovers;
using platform::AtspiKeyStroke;
using platform::Clock;
using platform::Event;
using platform::EventKind;
using test_support::AtspiLoopback;
using test_support::AtspiTestTree;

// Tests how the adapter decides what to send from who is listening. AtspiEventCovers and
// AtspiEventName match registered event names against emitted ones. The events test feeds
// registrations and departures in as registry and bus messages and checks which PropertyChange
// signals each SetTree sends. The key tests check that OfferKey holds a key back only while a
// keystroke listener is known, and releases it in order once answered or at its deadline.
// SignalsSent and KeysOffered drain the loopback's record of sent messages, so each check sees
// only what was sent since the last drain.
TEST(AtspiEventNames, ARegistrationCoversTheEventsUnderEachPartItNames)
{
    constexpr const char* k_value = "object:property-change:accessible-value";
    struct Case {
        const char* registered;
        const char* event;
        bool covered;
    };
    // Parts are split at colons and compared as whole words. An empty part covers anything in its
    // place. The registry's CamelCase spellings match the hyphenated lower-case ones. A
    // registration naming the detail does not cover an event that adds a further part after it.
    const Case cases[] = {
        { "object:", k_value, true },
        { "object:property-change", k_value, true },
        { "object:property-change:", k_value, true },
        { k_value, k_value, true },
        { "object:property-change:accessible-name", k_value, false },
        { "object:property", k_value, false }, // parts are whole words, not prefixes
        { "object:state-changed", k_value, false },
        { "window:", k_value, false },
        { "focus:", "focus:focus:", true },
        { "object:state-changed:focused", "object:state-changed:focused", true },
        { "object:state-changed:focused", "object:state-changed:focusable", false },
        { "object:text-changed:insert", "object:text-changed:insert:system", false },
        // As the registry spells them.
        { "Object:PropertyChange:AccessibleValue", k_value, true },
        { "Object:PropertyChange:AccessibleName", k_value, false },
        { "Object:", k_value, true },
        { "Focus:", "focus:focus:", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtspiEventCovers(c.registered, c.event), c.covered) << c.registered << " / " << c.event;

    // The name is built from the interface's last segment, the member in hyphenated lower case,
    // and the detail; an empty detail still leaves the trailing colon.
    EXPECT_EQ(platform::AtspiEventName("org.a11y.atspi.Event.Object", "PropertyChange", "accessible-value"),
        k_value);
    EXPECT_EQ(platform::AtspiEventName("org.a11y.atspi.Event.Window", "Activate", ""), "window:activate:");
    EXPECT_EQ(platform::AtspiEventName("org.a11y.atspi.Event.Focus", "Focus", ""), "focus:focus:");
}

// The signals the adapter sent since last asked, as "Member:detail".
std::vector<std::string> SignalsSent(AtspiLoopback& loopback)
{
    std::vector<std::string> signals;
    // Every taken message is unreffed here, including calls that are not signals, so none can be
    // inspected after this.
    for (DBusMessage* sent : loopback.TakeSent()) {
        if (dbus_message_get_type(sent) == DBUS_MESSAGE_TYPE_SIGNAL) {
            const char* detail = "";
            dbus_message_get_args(sent, nullptr, DBUS_TYPE_STRING, &detail, DBUS_TYPE_INVALID);
            // The detail is the signal's first string argument, the property name for
            // PropertyChange.
            signals.push_back(std::string(dbus_message_get_member(sent)) + ":" + detail);
        }
        dbus_message_unref(sent);
    }
    return signals;
}

// Builds the body shared by EventListenerRegistered and EventListenerDeregistered, the client's
// bus name then the event name; the caller hands it to Deliver.
DBusMessage* RegistrySignal(const char* member, const char* client, const char* event)
{
    DBusMessage* signal
        = dbus_message_new_signal("/org/a11y/atspi/registry", "org.a11y.atspi.Registry", member);
    dbus_message_append_args(signal, DBUS_TYPE_STRING, &client, DBUS_TYPE_STRING, &event, DBUS_TYPE_INVALID);
    return signal;
}

// The registry's answer to GetKeystrokeListeners, or the signal of a change, for one listener.
void AppendKeystrokeListener(DBusMessageIter& iter, const char* client, const char* path)
{
    DBusMessageIter listener, keys, mode;
    dbus_message_iter_open_container(&iter, DBUS_TYPE_STRUCT, nullptr, &listener);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_STRING, &client);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_OBJECT_PATH, &path);
    // Fields follow (souua(iisi)u(bbb)): bus name, listener path, two uint32s, an empty key array,
    // another uint32, then three booleans, all set true.
    uint32_t type = 3, modifiers = 0;
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_UINT32, &type);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_UINT32, &modifiers);
    dbus_message_iter_open_container(&listener, DBUS_TYPE_ARRAY, "(iisi)", &keys);
    dbus_message_iter_close_container(&listener, &keys);
    dbus_message_iter_append_basic(&listener, DBUS_TYPE_UINT32, &modifiers);
    dbus_message_iter_open_container(&listener, DBUS_TYPE_STRUCT, nullptr, &mode);
    dbus_bool_t yes = TRUE;
    for (int i = 0; i < 3; ++i)
        dbus_message_iter_append_basic(&mode, DBUS_TYPE_BOOLEAN, &yes);
    // mode closes into listener before listener closes into iter, which may be an array element or
    // a signal body.
    dbus_message_iter_close_container(&listener, &mode);
    dbus_message_iter_close_container(&iter, &listener);
}

// Copies the test tree and sets its second child's range value, which assumes that range is
// present; each new value gives SetTree a value change.
platform::AccessibleNode WithValue(int value)
{
    platform::AccessibleNode tree = AtspiTestTree();
    tree.children[1].range->value = value;
    return tree;
}

TEST(AtspiListeners, NoEventIsSentUntilAClientRegistersForIt)
{
    AtspiLoopback loopback;
    auto& adapter = loopback.Adapter();
    auto& window = loopback.Window();
    adapter.SetTree(window, WithValue(170), [] { return AtspiLoopback::k_origin; });
    EXPECT_TRUE(SignalsSent(loopback).empty()) << "a value event with nobody registered";

    // The registry's answer at joining: one client listening for value changes only.
    DBusMessage* answer = dbus_message_new_method_return(loopback.Started("GetRegisteredEvents"));
    // The answer is an array of (ss) pairs, client bus name then event name. It replies to the
    // GetRegisteredEvents call that the loopback recorded as started.
    DBusMessageIter iter, list, entry;
    dbus_message_iter_init_append(answer, &iter);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "(ss)", &list);
    dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &entry);
    const char* client = ":1.9";
    const char* event = "object:property-change:accessible-value";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &client);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &event);
    dbus_message_iter_close_container(&list, &entry);
    dbus_message_iter_close_container(&iter, &list);
    loopback.Deliver(answer);

    // Both name and value change here, but only the value event goes out, since :1.9 registered
    // for accessible-value alone.
    platform::AccessibleNode renamed = WithValue(171);
    renamed.name = "Form2";
    adapter.SetTree(window, renamed, [] { return AtspiLoopback::k_origin; });
    EXPECT_EQ(SignalsSent(loopback), (std::vector<std::string> { "PropertyChange:accessible-value" }));

    // A second client wants all of the object's events (the frame's name goes back to Form1), and
    // the first stops listening.
    loopback.Deliver(RegistrySignal("EventListenerRegistered", ":1.12", "object:"));
    loopback.Deliver(RegistrySignal("EventListenerDeregistered", ":1.9", event));
    adapter.SetTree(window, WithValue(172), [] { return AtspiLoopback::k_origin; });
    // With object: registered, both changes are sent, the name's before the value's.
    EXPECT_EQ(SignalsSent(loopback),
        (std::vector<std::string> { "PropertyChange:accessible-name", "PropertyChange:accessible-value" }));
    DBusMessage* gone
        = dbus_message_new_signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged");
    // An empty new owner means :1.12 left the bus. After that, the change to 173 sends nothing.
    const char *name = ":1.12", *old_owner = ":1.12", *new_owner = "";
    dbus_message_append_args(gone, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner, DBUS_TYPE_STRING,
        &new_owner, DBUS_TYPE_INVALID);
    loopback.Deliver(gone);
    adapter.SetTree(window, WithValue(173), [] { return AtspiLoopback::k_origin; });
    EXPECT_TRUE(SignalsSent(loopback).empty()) << "events for a client that left the bus";
}

// Mirrors the (uinnisb) body of NotifyListenersSync field by field, so each width matches what
// take reads: uint32, int32, two int16s, int32. The text and flag are read through a C string and
// a dbus_bool_t, then converted.
struct Offer {
    uint32_t type;
    int32_t keysym;
    int16_t keycode, modifiers;
    int32_t time;
    std::string text;
    bool is_text;
};

// The NotifyListenersSync calls among what was sent, each with its message, which the caller unrefs.
std::vector<std::pair<DBusMessage*, Offer>> KeysOffered(AtspiLoopback& loopback)
{
    std::vector<std::pair<DBusMessage*, Offer>> offered;
    for (DBusMessage* sent : loopback.TakeSent()) {
        // Other messages are unreffed and skipped; matching calls stay referenced so the test can
        // answer them.
        if (!dbus_message_is_method_call(
                sent, "org.a11y.atspi.DeviceEventController", "NotifyListenersSync")) {
            dbus_message_unref(sent);
            continue;
        }
        EXPECT_STREQ(dbus_message_get_signature(sent), "(uinnisb)");
        EXPECT_STREQ(dbus_message_get_destination(sent), "org.a11y.atspi.Registry");
        DBusMessageIter iter, fields;
        dbus_message_iter_init(sent, &iter);
        dbus_message_iter_recurse(&iter, &fields);
        Offer offer {};
        const char* text = "";
        dbus_bool_t is_text = FALSE;
        auto take = [&](void* value) {
            dbus_message_iter_get_basic(&fields, value);
            dbus_message_iter_next(&fields);
        };
        // Reads follow the order of the signature checked above.
        take(&offer.type), take(&offer.keysym), take(&offer.keycode), take(&offer.modifiers),
            take(&offer.time);
        take(&text), take(&is_text);
        offer.text = text;
        offer.is_text = is_text;
        offered.emplace_back(sent, offer);
    }
    return offered;
}

void Answer(AtspiLoopback& loopback, DBusMessage* call, bool consumed)
{
    // The reply is built from call before call is unreffed, because a method return takes its
    // reply serial and destination from the call.
    DBusMessage* reply = dbus_message_new_method_return(call);
    dbus_bool_t b = consumed ? TRUE : FALSE;
    dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &b, DBUS_TYPE_INVALID);
    dbus_message_unref(call);
    loopback.Deliver(reply);
}

TEST(AtspiListeners, KeysAreOfferedOnlyWhileAKeystrokeListenerIsThereAndAConsumedOneIsNotHandled)
{
    AtspiLoopback loopback;
    auto& adapter = loopback.Adapter();
    Clock::time_point t0 = Clock::now();
    Event right { .kind = EventKind::KeyDown, .key = 0xff53 };
    AtspiKeyStroke stroke { .kind = AtspiKeyStroke::Kind::Pressed,
        .keysym = 0xff53,
        .keycode = 114,
        .modifiers = 1,
        .time = 4242,
        .text = "",
        .keysym_name = "Right" };
    // An engaged result hands the key straight back for the program to handle.
    std::optional<Event> now = adapter.OfferKey(right, stroke, t0);
    ASSERT_TRUE(now) << "a key held back with nobody listening";
    EXPECT_TRUE(KeysOffered(loopback).empty());

    // One keystroke listener, in the same struct layout the registration signals carry.
    DBusMessage* answer = dbus_message_new_method_return(loopback.Started("GetKeystrokeListeners"));
    DBusMessageIter iter, list;
    dbus_message_iter_init_append(answer, &iter);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "(souua(iisi)u(bbb))", &list);
    AppendKeystrokeListener(list, ":1.20", "/org/a11y/atspi/listeners/0");
    dbus_message_iter_close_container(&iter, &list);
    loopback.Deliver(answer);

    EXPECT_FALSE(adapter.OfferKey(right, stroke, t0)) << "a key offered went to the program at once";
    AtspiKeyStroke letter { .kind = AtspiKeyStroke::Kind::Released,
        .keysym = 'a',
        .keycode = 38,
        .modifiers = 0,
        .time = 4250,
        .text = "a",
        .keysym_name = "a" };
    Event a_up { .kind = EventKind::KeyUp, .key = 'a' };
    // Both keys are now held: each OfferKey returns nothing and sends a NotifyListenersSync call.
    EXPECT_FALSE(adapter.OfferKey(a_up, letter, t0));
    auto offered = KeysOffered(loopback);
    ASSERT_EQ(offered.size(), 2u);
    const Offer& first = offered[0].second;
    // The pressed stroke goes out as type 0 and the released one as type 1. With empty text, the
    // keysym name is sent in its place with is_text false; the letter's own text is sent with
    // is_text true.
    EXPECT_EQ(first.type, 0u);
    EXPECT_EQ(first.keysym, 0xff53);
    EXPECT_EQ(first.keycode, 114);
    EXPECT_EQ(first.modifiers, 1);
    EXPECT_EQ(first.time, 4242);
    EXPECT_EQ(first.text, "Right");
    EXPECT_FALSE(first.is_text);
    EXPECT_EQ(offered[1].second.type, 1u);
    EXPECT_EQ(offered[1].second.text, "a");
    EXPECT_TRUE(offered[1].second.is_text);
    // Both keys were offered at t0, so the deadline is t0 plus the answer window.
    EXPECT_EQ(adapter.KeyDeadline(), t0 + platform::AtspiAdapter::k_key_answer_deadline);

    // The letter's answer first: it waits for the key before it, which is consumed.
    Answer(loopback, offered[1].first, false);
    EXPECT_TRUE(loopback.Posted().empty());
    Answer(loopback, offered[0].first, true);
    // The consumed right-arrow key is dropped, so the only posted event is the letter's KeyUp.
    ASSERT_EQ(loopback.Posted().size(), 1u);
    EXPECT_EQ(loopback.Posted()[0].kind, EventKind::KeyUp);

    // Deregistered, the listener is asked no more.
    DBusMessage* deregistered = dbus_message_new_signal("/org/a11y/atspi/registry/deviceeventcontroller",
        "org.a11y.atspi.DeviceEventListener", "KeystrokeListenerDeregistered");
    // The deregistration carries the same listener struct, which removes the only listener, so
    // keys pass straight through again.
    dbus_message_iter_init_append(deregistered, &iter);
    AppendKeystrokeListener(iter, ":1.20", "/org/a11y/atspi/listeners/0");
    loopback.Deliver(deregistered);
    EXPECT_TRUE(adapter.OfferKey(right, stroke, t0));
    EXPECT_TRUE(KeysOffered(loopback).empty());
}

TEST(AtspiListeners, AKeyTheRegistryDoesNotAnswerGoesToTheProgramAtItsDeadline)
{
    AtspiLoopback loopback;
    auto& adapter = loopback.Adapter();
    // A registration signal alone, without the startup answer, is enough for keys to be held.
    DBusMessage* registered = dbus_message_new_signal("/org/a11y/atspi/registry/deviceeventcontroller",
        "org.a11y.atspi.DeviceEventListener", "KeystrokeListenerRegistered");
    DBusMessageIter iter;
    dbus_message_iter_init_append(registered, &iter);
    AppendKeystrokeListener(iter, ":1.20", "/org/a11y/atspi/listeners/0");
    loopback.Deliver(registered);

    Clock::time_point t0 = Clock::now();
    Event right { .kind = EventKind::KeyDown, .key = 0xff53 };
    // Unnamed stroke fields are zero-initialised.
    EXPECT_FALSE(adapter.OfferKey(right, { .keysym = 0xff53, .text = "", .keysym_name = "Right" }, t0));
    auto offered = KeysOffered(loopback);
    ASSERT_EQ(offered.size(), 1u);
    // One millisecond short of the deadline, the key is still held; at the deadline, ReleaseKeys
    // posts it.
    adapter.ReleaseKeys(t0 + platform::AtspiAdapter::k_key_answer_deadline - std::chrono::milliseconds(1));
    EXPECT_TRUE(loopback.Posted().empty());
    adapter.ReleaseKeys(t0 + platform::AtspiAdapter::k_key_answer_deadline);
    ASSERT_EQ(loopback.Posted().size(), 1u);
    // Its late answer finds the key gone to the program already.
    Answer(loopback, offered[0].first, true);
    // A consumed answer after the release posts nothing more and leaves the earlier post in place.
    EXPECT_EQ(loopback.Posted().size(), 1u);
}

}
