// SPDX-License-Identifier: MIT
// What the AT-SPI adapter answers a client that names numbers at the ends of their types: each
// number from the bus is judged before it is computed with or converted.

#include "tests/support/atspi_loopback.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>

namespace {

using platform::Rect;
using test_support::AtspiLoopback;

constexpr const char* k_component = "org.a11y.atspi.Component";
constexpr const char* k_text = "org.a11y.atspi.Text";
constexpr const char* k_properties = "org.freedesktop.DBus.Properties";
constexpr const char* k_root = "/org/a11y/atspi/accessible/root";
constexpr const char* k_frame = "/org/a11y/atspi/accessible/1";
constexpr const char* k_label = "/org/a11y/atspi/accessible/2";
constexpr const char* k_slider = "/org/a11y/atspi/accessible/3";
constexpr const char* k_picture = "/org/a11y/atspi/accessible/5";
constexpr uint32_t k_screen = 0, k_window = 1;
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_infinity = std::numeric_limits<double>::infinity();

// A reply read in order; an error reply has a name and no arguments worth reading.
class Reply {
public:
    // A null message, meaning no reply, leaves m_has false, so every Next reports a failure and
    // returns a default value.
    explicit Reply(DBusMessage* message)
        : m_message(message)
    {
        if (m_message)
            m_has = dbus_message_iter_init(m_message, &m_iter);
    }
    // The Reply owns one reference to the message and drops it here. Copying is deleted so that
    // reference is never dropped twice.
    ~Reply()
    {
        if (m_message)
            dbus_message_unref(m_message);
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    bool Sent() const { return m_message != nullptr; }
    /// Empty for a method return.
    std::string Error() const
    {
        const char* name = m_message ? dbus_message_get_error_name(m_message) : nullptr;
        return name ? name : "";
    }
    // A missing or mistyped argument is reported through EXPECT. The iterator then stays put and a
    // value-initialised T is returned, so the test goes on with zero or null.
    template<class T> T Next(int type)
    {
        T value {};
        // D-Bus type codes are ASCII letters, so the expected type prints readably as a char.
        EXPECT_TRUE(m_has && dbus_message_iter_get_arg_type(&m_iter) == type)
            << "argument of type " << char(type);
        if (m_has && dbus_message_iter_get_arg_type(&m_iter) == type) {
            // For a string, this yields a pointer into the message, valid only while this Reply
            // lives. String copies it into a std::string for that reason.
            dbus_message_iter_get_basic(&m_iter, &value);
            m_has = dbus_message_iter_next(&m_iter);
        }
        return value;
    }
    std::string String()
    {
        const char* text = Next<const char*>(DBUS_TYPE_STRING);
        return text ? text : "";
    }
    int32_t Int() { return Next<int32_t>(DBUS_TYPE_INT32); }
    // The argument is read as dbus_bool_t because get_basic writes that full 4-byte type; it is
    // then narrowed to bool.
    bool Bool() { return Next<dbus_bool_t>(DBUS_TYPE_BOOLEAN); }
    /// The object path of an (so) reference.
    std::string Reference()
    {
        // An (so) reference is a struct of a bus name and a path. The name is skipped and only the
        // path is kept, defaulting to empty.
        EXPECT_EQ(dbus_message_iter_get_arg_type(&m_iter), DBUS_TYPE_STRUCT);
        DBusMessageIter inner;
        dbus_message_iter_recurse(&m_iter, &inner);
        dbus_message_iter_next(&inner);
        const char* path = "";
        if (dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_OBJECT_PATH)
            dbus_message_iter_get_basic(&inner, &path);
        m_has = dbus_message_iter_next(&m_iter);
        return path;
    }
    /// The int32 inside a variant, as Properties.Get answers.
    int32_t VariantInt()
    {
        EXPECT_EQ(dbus_message_iter_get_arg_type(&m_iter), DBUS_TYPE_VARIANT);
        DBusMessageIter inner;
        dbus_message_iter_recurse(&m_iter, &inner);
        int32_t value = 0;
        if (dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_INT32)
            dbus_message_iter_get_basic(&inner, &value);
        m_has = dbus_message_iter_next(&m_iter);
        return value;
    }

    /// The a{ss} of text attributes.
    std::map<std::string, std::string> Attributes()
    {
        std::map<std::string, std::string> attributes;
        EXPECT_EQ(dbus_message_iter_get_arg_type(&m_iter), DBUS_TYPE_ARRAY);
        DBusMessageIter array, entry;
        dbus_message_iter_recurse(&m_iter, &array);
        // Each dict entry is a string key followed by a string value. The map copies both before
        // the message is freed.
        while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_DICT_ENTRY) {
            dbus_message_iter_recurse(&array, &entry);
            const char *key = "", *value = "";
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            dbus_message_iter_get_basic(&entry, &value);
            attributes[key] = value;
            dbus_message_iter_next(&array);
        }
        m_has = dbus_message_iter_next(&m_iter);
        return attributes;
    }
    /// Four int32s, as the text's extents are answered.
    Rect Box() { return { Int(), Int(), Int(), Int() }; }

private:
    DBusMessage* m_message;
    DBusMessageIter m_iter {};
    // True while the iterator stands on an argument not yet read.
    bool m_has { false };
};

DBusMessage* PointCall(const char* path, const char* member, int32_t x, int32_t y, uint32_t coordinates)
{
    DBusMessage* call = AtspiLoopback::Call(path, k_component, member);
    // The Component point calls take x and y as int32 and the coordinate type as uint32, 0 for the
    // screen and 1 for the window.
    dbus_message_append_args(
        call, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32, &coordinates, DBUS_TYPE_INVALID);
    return call;
}

DBusMessage* OffsetCall(const char* member, int32_t offset)
{
    DBusMessage* call = AtspiLoopback::Call(k_label, k_text, member);
    uint32_t character = 0;
    // A uint32 of 0 is appended after the offset.
    dbus_message_append_args(call, DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &character, DBUS_TYPE_INVALID);
    return call;
}

// A call to the label's text of int32s and then a uint32 (a boundary type, a granularity or
// coordinates).
DBusMessage* TextCall(const char* member, std::initializer_list<int32_t> numbers, uint32_t last)
{
    DBusMessage* call = AtspiLoopback::Call(k_label, k_text, member);
    DBusMessageIter iter;
    // An iterator is used instead of dbus_message_append_args so that any number of int32s can
    // precede the final uint32.
    dbus_message_iter_init_append(call, &iter);
    for (int32_t number : numbers)
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &number);
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &last);
    return call;
}

// Properties.Set of one number, sent in a variant of the type named.
DBusMessage* SetCall(const char* path, const char* interface, const char* name, int type, const void* value)
{
    DBusMessage* call = AtspiLoopback::Call(path, k_properties, "Set");
    // Properties.Set takes the interface and property names as plain strings, followed by the
    // value inside a variant.
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessageIter iter, variant;
    dbus_message_iter_init_append(call, &iter);
    // The variant's signature is the single type code and a terminating NUL. value must point to a
    // value of exactly that type, since append_basic reads it by type.
    const char signature[] = { char(type), 0 };
    dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&iter, &variant);
    return call;
}

TEST(AtspiAdapterNumbers, HitTestingHoldsAtTheIntegerLimits)
{
    // The slider's centre on the screen, and points that leave int once the window's origin is taken off.
    int32_t centre_x = AtspiLoopback::k_origin.x + 88 + 88, centre_y = AtspiLoopback::k_origin.y + 112 + 22;
    struct Case {
        int32_t x, y;
        uint32_t coordinates;
        bool inside;
    };
    // INT_MIN and INT_MAX leave the int range once the window's origin is taken off. The
    // coordinate type 7 is neither screen nor window. Each of these must answer "not inside", not
    // an error.
    for (Case c : { Case { centre_x, centre_y, k_screen, true }, Case { 88 + 88, 112 + 22, k_window, true },
             Case { INT_MIN, centre_y, k_screen, false }, Case { centre_x, INT_MIN, k_screen, false },
             Case { INT_MIN, INT_MIN, k_screen, false }, Case { INT_MAX, INT_MAX, k_window, false },
             Case { INT_MIN, INT_MAX, 7, false } }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " in coordinates " << c.coordinates);
        // A fresh bus for each case, so nothing from one case carries into the next.
        AtspiLoopback bus;
        Reply contains(bus.Answer(PointCall(k_slider, "Contains", c.x, c.y, c.coordinates)));
        // An error reply carries no arguments, so the case stops before reading any.
        ASSERT_EQ(contains.Error(), "");
        EXPECT_EQ(contains.Bool(), c.inside);
        Reply hit(bus.Answer(PointCall(k_frame, "GetAccessibleAtPoint", c.x, c.y, c.coordinates)));
        ASSERT_EQ(hit.Error(), "");
        // When nothing is hit, the reference names the null accessible's path.
        EXPECT_EQ(hit.Reference(), c.inside ? k_slider : "/org/a11y/atspi/null");
    }

    // A window moved past the screen's left and top edges: the origin itself is negative.
    AtspiLoopback bus;
    // The origin callback is replaced by one that returns a negative origin. Taking it off INT_MAX
    // would now go past INT_MAX.
    bus.Adapter().SetTree(bus.Window(), test_support::AtspiTestTree(), [] {
        return platform::Point { -100, -50 };
    });
    Reply far(bus.Answer(PointCall(k_frame, "GetAccessibleAtPoint", INT_MAX, INT_MAX, k_screen)));
    EXPECT_EQ(far.Reference(), "/org/a11y/atspi/null");
    // Taking off the origin of -100, -50 turns screen point 0, 110 into window point 100, 160,
    // where the picture is expected.
    Reply picture(bus.Answer(PointCall(k_frame, "GetAccessibleAtPoint", 0, 110, k_screen)));
    EXPECT_EQ(picture.Reference(), k_picture);
}

TEST(AtspiAdapterNumbers, TextOffsetsOutsideTheTextNameNoCharacter)
{
    // "트랙바를 끌어주세요": ten characters, the second 랙 (U+B799).
    AtspiLoopback bus;
    struct Case {
        int32_t offset;
        int32_t code_point;
        std::string text;
        int32_t start, end;
    };
    // Offset 10 is the text's length, one past the last character. Larger offsets are held at 10,
    // and negative ones at 0. No character there gives code point 0 and an empty piece.
    for (Case c :
        { Case { 1, 0xB799, "랙", 1, 2 }, Case { 9, 0xC694, "요", 9, 10 }, Case { 10, 0, "", 10, 10 },
            Case { INT_MAX, 0, "", 10, 10 }, Case { -1, 0, "", 0, 0 }, Case { INT_MIN, 0, "", 0, 0 } }) {
        SCOPED_TRACE(c.offset);
        Reply character(bus.Answer(OffsetCall("GetCharacterAtOffset", c.offset)));
        EXPECT_EQ(character.Int(), c.code_point);
        Reply at(bus.Answer(OffsetCall("GetStringAtOffset", c.offset)));
        EXPECT_EQ(at.String(), c.text);
        EXPECT_EQ(at.Int(), c.start);
        EXPECT_EQ(at.Int(), c.end);
    }
}

TEST(AtspiAdapterNumbers, ASetValueIsAFiniteNumberRoundedAndKeptWithinInt)
{
    struct Case {
        double asked;
        bool taken;
        int value;
    };
    // -0.5 rounds away from zero to -1. Finite numbers beyond int are held at its limits. NaN and
    // the infinities are refused.
    for (Case c : { Case { 500.4, true, 500 }, Case { 500.5, true, 501 }, Case { -0.5, true, -1 },
             Case { 1e308, true, INT_MAX }, Case { -1e308, true, INT_MIN }, Case { k_nan, false, 0 },
             Case { k_infinity, false, 0 }, Case { -k_infinity, false, 0 } }) {
        SCOPED_TRACE(c.asked);
        AtspiLoopback bus;
        Reply reply(bus.Answer(
            SetCall(k_slider, "org.a11y.atspi.Value", "CurrentValue", DBUS_TYPE_DOUBLE, &c.asked)));
        EXPECT_EQ(reply.Error(), c.taken ? "" : "org.freedesktop.DBus.Error.InvalidArgs");
        // A taken value becomes exactly one posted AccessibleSetValue event for node 3, the
        // slider's path number. A refused value posts nothing.
        ASSERT_EQ(bus.Posted().size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(bus.Posted()[0].kind, platform::EventKind::AccessibleSetValue);
            EXPECT_EQ(bus.Posted()[0].node, 3u);
            EXPECT_EQ(bus.Posted()[0].value, c.value);
        }
    }
}

TEST(AtspiAdapterNumbers, AValueIsRefusedWhereTheProgramWouldDropIt)
{
    double asked = 300;
    const char* name = "CurrentValue";
    // Captures asked and name by reference, so both calls send the same 300.
    auto set = [&](AtspiLoopback& bus, const char* path) {
        Reply reply(bus.Answer(SetCall(path, "org.a11y.atspi.Value", name, DBUS_TYPE_DOUBLE, &asked)));
        return reply.Error();
    };
    {
        // While a modal box is up the form takes no input, and says so in its states.
        AtspiLoopback bus(test_support::AtspiTestTree(0));
        // Refused with AccessDenied, and no event is posted.
        EXPECT_EQ(set(bus, k_slider), "org.freedesktop.DBus.Error.AccessDenied");
        EXPECT_TRUE(bus.Posted().empty());
    }
    {
        AtspiLoopback bus;
        EXPECT_EQ(set(bus, k_picture), "org.freedesktop.DBus.Error.UnknownProperty")
            << "a picture has no value";
        platform::AccessibleNode shown_only = test_support::AtspiTestTree();
        // The second child here is the slider, as the set on k_slider below shows. Without
        // Settable it stays visible but refuses values as read-only.
        shown_only.children[1].states &= ~platform::AccessibleState::Settable;
        // SetTree replaces the tree on the same bus, keeping the usual origin.
        bus.Adapter().SetTree(bus.Window(), shown_only, [] { return AtspiLoopback::k_origin; });
        EXPECT_EQ(set(bus, k_slider), "org.freedesktop.DBus.Error.PropertyReadOnly");
        EXPECT_TRUE(bus.Posted().empty());
    }
}

TEST(AtspiAdapterNumbers, TheApplicationIdIsAWholeInt32)
{
    struct Case {
        int type;
        double number;
        bool taken;
    };
    // An int32, or a double holding a whole number within int32, is taken. A fractional number,
    // NaN, an infinity or anything beyond int32 is refused. 2147483648.0 is one past INT_MAX.
    for (Case c : { Case { DBUS_TYPE_INT32, 7, true }, Case { DBUS_TYPE_INT32, INT_MIN, true },
             Case { DBUS_TYPE_DOUBLE, 9, true }, Case { DBUS_TYPE_DOUBLE, k_nan, false },
             Case { DBUS_TYPE_DOUBLE, 1e308, false }, Case { DBUS_TYPE_DOUBLE, -1e308, false },
             Case { DBUS_TYPE_DOUBLE, k_infinity, false }, Case { DBUS_TYPE_DOUBLE, 2.5, false },
             Case { DBUS_TYPE_DOUBLE, 2147483648.0, false } }) {
        SCOPED_TRACE(testing::Message() << char(c.type) << " " << c.number);
        AtspiLoopback bus;
        // whole is only sent for INT32 cases. For DOUBLE cases value points at the double itself,
        // so the pointer matches the type SetCall appends.
        int32_t whole = c.type == DBUS_TYPE_INT32 ? int32_t(c.number) : 0;
        const void* value = c.type == DBUS_TYPE_INT32 ? static_cast<const void*>(&whole) : &c.number;
        Reply set(bus.Answer(SetCall(k_root, "org.a11y.atspi.Application", "Id", c.type, value)));
        EXPECT_EQ(set.Error(), c.taken ? "" : "org.freedesktop.DBus.Error.InvalidArgs");
        DBusMessage* get = AtspiLoopback::Call(k_root, k_properties, "Get");
        const char* interface = "org.a11y.atspi.Application";
        const char* name = "Id";
        dbus_message_append_args(
            get, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        Reply id(bus.Answer(get));
        // A refused Set leaves Id where a fresh bus has it, 0. A taken one reads back the number
        // sent.
        EXPECT_EQ(id.VariantInt(), c.taken ? int32_t(c.number) : 0);
    }
}

TEST(AtspiAdapterText, PiecesAtBeforeAndAfterAnOffsetByEachBoundary)
{
    // "트랙바를 끌어주세요": two words at its space, one sentence, one line.
    enum : uint32_t { k_char, k_word_start, k_word_end, k_sentence_start, k_sentence_end, k_line_start };
    struct Case {
        const char* member;
        int32_t offset;
        uint32_t unit;
        std::string text;
        int32_t start, end;
    };
    // A word-start piece keeps the space after the word, and a word-end piece the space before.
    // With no earlier or later piece, the empty piece at the text's start or end is answered.
    // Out-of-range offsets are held at 0 or 10.
    const Case k_cases[] = {
        { "GetTextAtOffset", 2, k_word_start, "트랙바를 ", 0, 5 },
        { "GetTextAtOffset", 5, k_word_start, "끌어주세요", 5, 10 },
        { "GetTextAtOffset", 3, k_word_end, "트랙바를", 0, 4 },
        { "GetTextAtOffset", 4, k_word_end, " 끌어주세요", 4, 10 },
        { "GetTextBeforeOffset", 7, k_word_start, "트랙바를 ", 0, 5 },
        { "GetTextBeforeOffset", 2, k_word_start, "", 0, 0 },
        { "GetTextAfterOffset", 2, k_word_start, "끌어주세요", 5, 10 },
        { "GetTextAfterOffset", 7, k_word_start, "", 10, 10 },
        { "GetTextAtOffset", 6, k_char, "어", 6, 7 },
        { "GetTextBeforeOffset", 6, k_char, "끌", 5, 6 },
        { "GetTextAfterOffset", 6, k_char, "주", 7, 8 },
        { "GetTextAtOffset", 6, k_sentence_start, "트랙바를 끌어주세요", 0, 10 },
        { "GetTextAtOffset", 6, k_sentence_end, "트랙바를 끌어주세요", 0, 10 },
        { "GetTextAtOffset", 6, k_line_start, "트랙바를 끌어주세요", 0, 10 },
        { "GetTextAtOffset", INT_MAX, k_word_start, "", 10, 10 },
        { "GetTextBeforeOffset", 10, k_word_start, "끌어주세요", 5, 10 },
        { "GetTextAtOffset", INT_MIN, k_word_start, "", 0, 0 },
        { "GetTextAfterOffset", -1, k_word_start, "", 0, 0 },
        { "GetTextBeforeOffset", INT_MAX, k_word_start, "", 10, 10 },
        { "GetTextAfterOffset", 11, k_char, "", 10, 10 },
        // Granularities: character, word, sentence, line, paragraph.
        { "GetStringAtOffset", 6, 1, "끌어주세요", 5, 10 },
        { "GetStringAtOffset", 0, 1, "트랙바를 ", 0, 5 },
        { "GetStringAtOffset", 6, 2, "트랙바를 끌어주세요", 0, 10 },
        { "GetStringAtOffset", 6, 3, "트랙바를 끌어주세요", 0, 10 },
        { "GetStringAtOffset", 6, 4, "트랙바를 끌어주세요", 0, 10 },
    };
    AtspiLoopback bus;
    for (const Case& c : k_cases) {
        SCOPED_TRACE(testing::Message() << c.member << " " << c.offset << " by " << c.unit);
        Reply piece(bus.Answer(TextCall(c.member, { c.offset }, c.unit)));
        ASSERT_EQ(piece.Error(), "");
        EXPECT_EQ(piece.String(), c.text);
        EXPECT_EQ(piece.Int(), c.start);
        EXPECT_EQ(piece.Int(), c.end);
    }
    // Boundary type 7, granularity 5 and UINT32_MAX are past the values accepted above, and each
    // is refused with InvalidArgs rather than answered.
    for (auto [member, unit] : { std::pair { "GetTextAtOffset", 7u }, std::pair { "GetStringAtOffset", 5u },
             std::pair { "GetTextAfterOffset", UINT32_MAX } }) {
        Reply refused(bus.Answer(TextCall(member, { 0 }, unit)));
        EXPECT_EQ(refused.Error(), "org.freedesktop.DBus.Error.InvalidArgs") << member << " by " << unit;
    }
}

TEST(AtspiAdapterText, ExtentsAndTheOffsetAtAPointAreTheDrawnGlyphs)
{
    // The label stands at 96, 72 in the window; its second character is drawn from 14 to 28.
    AtspiLoopback bus;
    const platform::Point origin = AtspiLoopback::k_origin;
    struct Extents {
        const char* member;
        std::initializer_list<int32_t> range;
        uint32_t coordinates;
        Rect box;
    };
    // In the window the label starts at 96. Characters 0 to 3 span 96 to 152, the space is 4 wide,
    // and characters 5 to 9 span 156 to 226. So the whole text is 130 wide, and every box is 13
    // high. Invalid offsets and the empty range 3, 3 give an empty box.
    const Extents k_extents[] = {
        { "GetCharacterExtents", { 1 }, k_window, { 110, 72, 14, 13 } },
        { "GetCharacterExtents", { 1 }, k_screen, { origin.x + 110, origin.y + 72, 14, 13 } },
        { "GetCharacterExtents", { 4 }, k_window, { 152, 72, 4, 13 } },
        { "GetCharacterExtents", { 10 }, k_window, {} },
        { "GetCharacterExtents", { -1 }, k_window, {} },
        { "GetCharacterExtents", { INT_MAX }, k_screen, {} },
        { "GetCharacterExtents", { INT_MIN }, k_screen, {} },
        { "GetRangeExtents", { 0, 4 }, k_window, { 96, 72, 56, 13 } },
        { "GetRangeExtents", { 5, 10 }, k_window, { 156, 72, 70, 13 } },
        { "GetRangeExtents", { INT_MIN, INT_MAX }, k_window, { 96, 72, 130, 13 } },
        { "GetRangeExtents", { 3, 3 }, k_window, {} },
    };
    for (const Extents& c : k_extents) {
        SCOPED_TRACE(
            testing::Message() << c.member << " from " << *c.range.begin() << " in " << c.coordinates);
        Reply extents(bus.Answer(TextCall(c.member, c.range, c.coordinates)));
        ASSERT_EQ(extents.Error(), "");
        EXPECT_EQ(extents.Box(), c.box);
    }

    struct Hit {
        int32_t x, y;
        uint32_t coordinates;
        int32_t offset;
    };
    // A box covers 72 to 84 in y, so 85 misses. Character 0 ends at 109, so 109 hits it and 110
    // hits character 1. 226 is past the last character. The screen case maps to window x 160,
    // inside character 5.
    for (Hit c : { Hit { 96, 72, k_window, 0 }, Hit { 110, 84, k_window, 1 }, Hit { 109, 80, k_window, 0 },
             Hit { 153, 75, k_window, 4 }, Hit { 225, 75, k_window, 9 }, Hit { 226, 75, k_window, -1 },
             Hit { 110, 85, k_window, -1 }, Hit { 95, 75, k_window, -1 },
             Hit { origin.x + 160, origin.y + 75, k_screen, 5 }, Hit { INT_MIN, INT_MIN, k_screen, -1 },
             Hit { INT_MAX, INT_MAX, k_window, -1 } }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " in " << c.coordinates);
        Reply offset(bus.Answer(TextCall("GetOffsetAtPoint", { c.x, c.y }, c.coordinates)));
        ASSERT_EQ(offset.Error(), "");
        EXPECT_EQ(offset.Int(), c.offset);
    }
}

TEST(AtspiAdapterText, TheDefaultAttributesAreTheDrawnStyleAndNothingIsSelected)
{
    AtspiLoopback bus;
    const std::map<std::string, std::string> k_style { { "family-name", "Noto Sans CJK KR" },
        { "size", "8.25" }, { "fg-color", "0,0,0" }, { "bg-color", "240,240,240" } };
    // The defaults are the font, size and colours the label is drawn with.
    Reply defaults(bus.Answer(AtspiLoopback::Call(k_label, k_text, "GetDefaultAttributes")));
    EXPECT_EQ(defaults.Attributes(), k_style);

    DBusMessage* run_call = AtspiLoopback::Call(k_label, k_text, "GetAttributeRun");
    int32_t offset = 3;
    dbus_bool_t with_defaults = TRUE;
    dbus_message_append_args(
        run_call, DBUS_TYPE_INT32, &offset, DBUS_TYPE_BOOLEAN, &with_defaults, DBUS_TYPE_INVALID);
    Reply run(bus.Answer(run_call));
    // With defaults asked for, the run at offset 3 has the same style and covers the whole text, 0
    // to 10.
    EXPECT_EQ(run.Attributes(), k_style);
    EXPECT_EQ(run.Int(), 0);
    EXPECT_EQ(run.Int(), 10);

    Reply selections(bus.Answer(AtspiLoopback::Call(k_label, k_text, "GetNSelections")));
    EXPECT_EQ(selections.Int(), 0);
}

}
