// SPDX-License-Identifier: MIT
// What a client reads of the whole tree at once: the Cache interface's items, one per node, each
// as the node's own calls would describe it, and every object's interfaces by introspection.

#include "tests/support/atspi_loopback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::AtspiLoopback;

// Reads the Cache interface's GetItems reply into one Item per node and checks it against the test
// tree, then introspects objects by path to see which interfaces each lists. Both tests send calls
// through the loopback's Answer. Reference and Introspect unpack the replies, and each reply read
// here is unreffed afterwards.
struct Item {
    // Both are object paths taken from (so) references, with the bus name dropped.
    std::string path, parent;
    // index is the node's position among its parent's children; children is its own child count, 4
    // for the frame.
    int index, children;
    std::vector<std::string> interfaces;
    std::string name;
    uint32_t role;
    // Only the first uint32 of the state array, so it covers bits 0 to 31.
    uint32_t states_low;
};

// Reads one (so) reference at fields: it steps into the struct past the bus-name string to the
// object path, then moves fields on, so consecutive calls walk consecutive references.
std::string Reference(DBusMessageIter& fields)
{
    DBusMessageIter reference;
    dbus_message_iter_recurse(&fields, &reference);
    dbus_message_iter_next(&reference);
    const char* path = "";
    dbus_message_iter_get_basic(&reference, &path);
    dbus_message_iter_next(&fields);
    return path;
}

TEST(AtspiCache, GetItemsDescribesEveryNodeAsItsOwnCallsWould)
{
    AtspiLoopback loopback;
    DBusMessage* reply
        = loopback.Answer(AtspiLoopback::Call("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems"));
    ASSERT_TRUE(reply);
    // The signature check makes the fixed order of reads below valid: three references, index,
    // child count, interfaces, name, role, description and states.
    ASSERT_STREQ(dbus_message_get_signature(reply), "a((so)(so)(so)iiassusau)");
    std::vector<Item> items;
    DBusMessageIter iter, list;
    dbus_message_iter_init(reply, &iter);
    dbus_message_iter_recurse(&iter, &list);
    while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT) {
        DBusMessageIter fields, strings, states;
        dbus_message_iter_recurse(&list, &fields);
        Item item {};
        // Each call consumes one reference: the node itself first, then its application, then its
        // parent.
        item.path = Reference(fields);
        EXPECT_EQ(Reference(fields), "/org/a11y/atspi/accessible/root") << "the application";
        item.parent = Reference(fields);
        auto take = [&](void* value) {
            dbus_message_iter_get_basic(&fields, value);
            dbus_message_iter_next(&fields);
        };
        // take reads the value at fields and then advances, so each pointer must match its field's
        // D-Bus type; index and child count are int32.
        take(&item.index), take(&item.children);
        dbus_message_iter_recurse(&fields, &strings);
        while (dbus_message_iter_get_arg_type(&strings) == DBUS_TYPE_STRING) {
            const char* name = "";
            dbus_message_iter_get_basic(&strings, &name);
            item.interfaces.emplace_back(name);
            dbus_message_iter_next(&strings);
        }
        // The interfaces were walked with a separate iterator, so fields still sits on the array
        // and must be stepped past it.
        dbus_message_iter_next(&fields);
        const char* name = "";
        take(&name);
        item.name = name;
        take(&item.role);
        dbus_message_iter_next(&fields); // the description
        dbus_message_iter_recurse(&fields, &states);
        // Reads only the first state word, which assumes the array is not empty.
        dbus_message_iter_get_basic(&states, &item.states_low);
        items.push_back(item);
        dbus_message_iter_next(&list);
    }
    dbus_message_unref(reply);

    // The checks below expect the frame first and then its children in order, so items[4] is the
    // child at index 3.
    ASSERT_EQ(items.size(), 5u) << "the frame and its four children";
    const std::string prefix = "/org/a11y/atspi/accessible/";
    EXPECT_EQ(items[0].path, prefix + "1");
    EXPECT_EQ(items[0].parent, prefix + "root");
    EXPECT_EQ(items[0].index, 0);
    EXPECT_EQ(items[0].children, 4);
    EXPECT_EQ(items[0].name, "Form1");
    EXPECT_EQ(items[0].role, 23u); // frame
    EXPECT_TRUE(items[0].states_low & (1u << 1)) << "active";
    EXPECT_EQ(items[2].path, prefix + "3");
    EXPECT_EQ(items[2].parent, prefix + "1");
    EXPECT_EQ(items[2].index, 1);
    EXPECT_EQ(items[2].role, 51u); // slider
    EXPECT_EQ(items[2].interfaces,
        (std::vector<std::string> {
            "org.a11y.atspi.Accessible", "org.a11y.atspi.Component", "org.a11y.atspi.Value" }));
    EXPECT_TRUE(items[2].states_low & (1u << 11)) << "focusable";
    EXPECT_EQ(items[1].role, 29u); // label
    EXPECT_NE(std::find(items[1].interfaces.begin(), items[1].interfaces.end(), "org.a11y.atspi.Text"),
        items[1].interfaces.end());
    EXPECT_EQ(items[4].index, 3);
}

// Returns the introspection XML for path. An error reply yields an empty string and, when error is
// given, the error name. A missing reply, or one without a string argument, yields an empty string
// and leaves error untouched.
std::string Introspect(AtspiLoopback& loopback, const char* path, std::string* error = nullptr)
{
    DBusMessage* reply
        = loopback.Answer(AtspiLoopback::Call(path, "org.freedesktop.DBus.Introspectable", "Introspect"));
    std::string xml;
    const char* text = nullptr;
    if (reply && dbus_message_get_error_name(reply)) {
        if (error)
            *error = dbus_message_get_error_name(reply);
    } else if (reply && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
        xml = text;
    }
    if (reply)
        dbus_message_unref(reply);
    return xml;
}

TEST(AtspiCache, EveryObjectIntrospectsAsTheInterfacesItAnswers)
{
    AtspiLoopback loopback;
    auto has = [](const std::string& xml, const std::string& interface) {
        // Only a self-closing interface element matches, so an interface listed with members
        // inside would not count.
        return xml.find("<interface name=\"" + interface + "\"/>") != std::string::npos;
    };
    std::string root = Introspect(loopback, "/org/a11y/atspi/accessible/root");
    EXPECT_TRUE(has(root, "org.a11y.atspi.Application")) << root;
    EXPECT_TRUE(has(root, "org.freedesktop.DBus.Introspectable"));
    std::string slider = Introspect(loopback, "/org/a11y/atspi/accessible/3");
    EXPECT_TRUE(has(slider, "org.a11y.atspi.Value") && has(slider, "org.a11y.atspi.Component")) << slider;
    // Text must be missing where the object does not answer it, not just present where it does.
    EXPECT_FALSE(has(slider, "org.a11y.atspi.Text"));
    EXPECT_TRUE(has(Introspect(loopback, "/org/a11y/atspi/accessible/2"), "org.a11y.atspi.Text"));
    EXPECT_TRUE(has(Introspect(loopback, "/org/a11y/atspi/cache"), "org.a11y.atspi.Cache"));
    std::string error;
    EXPECT_EQ(Introspect(loopback, "/org/a11y/atspi/accessible/99", &error), "");
    EXPECT_FALSE(error.empty()) << "an object that is not there";
}

}
