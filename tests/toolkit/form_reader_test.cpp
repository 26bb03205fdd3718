// SPDX-License-Identifier: MIT
#include "tests/support/headless_app.h"
#include "tests/support/stand_in_form.h"
#include "toolkit/core/exception.h"
#include "toolkit/form_reader.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/property_table.h"
#include "toolkit/trackbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

using test_support::TStandInForm;

// Reads the text as a description named SAMPLE, the name every rejection message below is expected
// to begin with.
void Read(TForm& form, std::string_view text)
{
    toolkit::ReadForm(form, "SAMPLE", { reinterpret_cast<const uint8_t*>(text.data()), text.size() });
}

// The doubled quote in the caption reads as one quote, and Min = 10 clamps the position from 0 to
// 10 before OnChange is bound.
constexpr std::string_view k_slider = R"(object Form1: TForm1
  Caption = 'It''s a form'
  Font.Style = [fsBold, fsItalic]
  object TrackBar1: TTrackBar
    Max = 1000
    Min = 10
    Position = 10
    OnChange = TrackBar1Change
  end
end
)";

TEST(FormReader, AppliesPropertiesInStoredOrderThroughTheSetters)
{
    test_support::HeadlessApp app;
    TStandInForm form(&app.Application());
    Read(form, k_slider);
    ASSERT_NE(form.TrackBar1, nullptr);
    EXPECT_EQ(form.Caption(), "It's a form");
    // The set's two names combine into one mask, fsBold | fsItalic.
    EXPECT_EQ(form.Font().Style(), unsigned(fsBold | fsItalic));
    EXPECT_EQ(form.TrackBar1->Min(), 10);
    EXPECT_EQ(form.TrackBar1->Max(), 1000);
    EXPECT_EQ(form.TrackBar1->Position(), 10);
    EXPECT_EQ(form.TrackBar1->Parent(), &form);
    // Owner and parent are both the form read into, for a component one level down.
    EXPECT_EQ(form.TrackBar1->Owner(), &form);
    EXPECT_EQ(form.handled, 0) << "OnChange comes last, after the clamp";
    // A change made after reading goes to the bound handler, taking handled from 0 to 1.
    form.TrackBar1->SetPosition(20);
    EXPECT_EQ(form.handled, 1) << "the handler is bound";
}

TEST(FormReader, BindsTheHandlerWhenItsTurnComes)
{
    test_support::HeadlessApp app;
    TStandInForm form(&app.Application());
    // Bound before Min, the handler sees the clamp of the position from 0 to 10.
    Read(form,
        "object S: TForm1\n object TrackBar1: TTrackBar\n  Max = 1000\n  OnChange = TrackBar1Change\n"
        "  Min = 10\n end\nend\n");
    // Max = 1000 leaves the position 0 in range, so the one call comes from Min's clamp to 10.
    EXPECT_EQ(form.handled, 1);
}

// Every property of each class, each at a value other than its default.
constexpr std::string_view k_every_child_property = R"(object S: TForm1
  object Image1: TImage
    Left = 5
    Top = 6
    Width = 70
    Height = 80
    Visible = False
    Stretch = True
    Center = True
    Proportional = True
    Transparent = True
    AutoSize = True
    OnClick = Image1Click
  end
  object Label1: TLabel
    Width = 33
    AutoSize = False
    Caption = 'x'
  end
  object TrackBar1: TTrackBar
    Max = 50
    Min = 5
    Position = 7
    LineSize = 3
    PageSize = 4
    Frequency = 6
    SelStart = 8
    SelEnd = 9
    ThumbLength = 15
    SliderVisible = False
    Orientation = trVertical
    TickMarks = tmBoth
    TickStyle = tsManual
    TabOrder = 2
    TabStop = False
    OnChange = TrackBar1Change
  end
end
)";
constexpr std::string_view k_every_form_property = R"(object Main: TForm1
  Left = 11
  Top = 12
  Width = 333
  Height = 222
  Caption = 'c'
  Color = clWindow
  Font.Charset = ANSI_CHARSET
  Font.Color = clBlack
  Font.Height = -22
  Font.Name = 'Serif'
  Font.Style = [fsUnderline, fsStrikeOut]
  OldCreateOrder = True
  OnShow = FormShow
  PixelsPerInch = 192
  AutoScroll = False
  WindowState = wsMaximized
end
)";

// Each stored property reaches its own setter, its class's or a base's: every value differs
// from the default, so a property wired to another setter shows.
TEST(FormReader, EachPropertyReachesItsOwnSetter)
{
    test_support::HeadlessApp app;
    TStandInForm children(&app.Application());
    Read(children, k_every_child_property);
    // Image1, Label1 and TrackBar1 are the form's own fields, filled by the reader from the
    // objects' names.
    const TImage& image = *children.Image1;
    EXPECT_EQ(image.BoundsRect(), (Rect { 5, 6, 70, 80 }));
    EXPECT_FALSE(image.Visible());
    EXPECT_TRUE(image.Stretch());
    EXPECT_TRUE(image.Center());
    EXPECT_TRUE(image.Proportional());
    EXPECT_TRUE(image.Transparent());
    EXPECT_TRUE(image.AutoSize());
    EXPECT_EQ(children.Label1->Caption(), "x");
    EXPECT_FALSE(children.Label1->AutoSize());
    EXPECT_EQ(children.Label1->Width(), 33);
    const TTrackBar& slider = *children.TrackBar1;
    EXPECT_EQ(slider.Max(), 50);
    EXPECT_EQ(slider.Min(), 5);
    EXPECT_EQ(slider.Position(), 7);
    EXPECT_EQ(slider.LineSize(), 3);
    EXPECT_EQ(slider.PageSize(), 4);
    EXPECT_EQ(slider.Frequency(), 6);
    EXPECT_EQ(slider.SelStart(), 8);
    EXPECT_EQ(slider.SelEnd(), 9);
    EXPECT_EQ(slider.ThumbLength(), 15);
    EXPECT_FALSE(slider.SliderVisible());
    EXPECT_EQ(slider.Orientation(), trVertical);
    EXPECT_EQ(slider.TickMarks(), tmBoth);
    EXPECT_EQ(slider.TickStyle(), tsManual);
    EXPECT_EQ(slider.TabOrder(), 2);
    EXPECT_FALSE(slider.TabStop());
    // Calling the bound events directly shows each was bound to a handler; two calls give handled
    // 2.
    image.OnClick(nullptr);
    slider.OnChange(nullptr);
    EXPECT_EQ(children.handled, 2) << "both events are bound";

    TStandInForm form(&app.Application());
    Read(form, k_every_form_property);
    EXPECT_EQ(form.Name(), "Main");
    EXPECT_EQ(form.BoundsRect(), (Rect { 11, 12, 333, 222 }));
    EXPECT_EQ(form.Caption(), "c");
    EXPECT_EQ(form.Color(), clWindow);
    EXPECT_EQ(form.Font().Charset(), 0);
    EXPECT_EQ(form.Font().Color(), clBlack);
    EXPECT_EQ(form.PixelsPerInch(), 192);
    // -22 stored at 192 dots per inch is -22 * 96 / 192 = -11 at 96.
    EXPECT_EQ(form.Font().Height(), -11) << "stored for 192 dots per inch, shown at 96";
    EXPECT_EQ(form.Font().Name(), "Serif");
    EXPECT_EQ(form.Font().Style(), unsigned(fsUnderline | fsStrikeOut));
    EXPECT_FALSE(form.AutoScroll());
    EXPECT_EQ(form.WindowState(), wsMaximized);
    form.OnShow(nullptr);
    EXPECT_EQ(form.handled, 1);

    // The layout's text height is what the children are scaled from.
    TStandInForm scaled(&app.Application());
    // A stored text height of 26 against 13 measured in the default font halves the layout, so
    // Left 100 reads as 50.
    Read(
        scaled, "object S: TForm1\n  TextHeight = 26\n  object Image1: TImage\n    Left = 100\n  end\nend\n");
    ASSERT_EQ(scaled.TextHeight(), 13) << "measured in the default font";
    EXPECT_EQ(scaled.Image1->Left(), 50);
}

TEST(FormReader, TakesTheValuesAtTheLimits)
{
    // Each value sits at the edge of what the reader accepts: the rejection cases below refuse
    // -1000001, 2000000, a Font.Height of 10001, and zero or negative PixelsPerInch and
    // TextHeight.
    for (const char* property : { "Left = -1000000", "Width = 1000000", "PixelsPerInch = 1", "TextHeight = 1",
             "Font.Height = -10000" }) {
        // A fresh application and form for each value, so one read cannot affect the next.
        test_support::HeadlessApp app;
        TStandInForm form(&app.Application());
        EXPECT_NO_THROW(Read(form, "object S: TForm1\n  " + std::string(property) + "\nend\n")) << property;
    }
}

// Every limit at once: the text measured at 10000 pixels where 1 was stored scales the
// controls by thousands, and those at the far edges end at the coordinate limit, not past int.
TEST(FormReader, ControlsScaledByTheLimitsTogetherStayWithinTheCoordinateLimit)
{
    test_support::HeadlessApp app;
    TStandInForm form(&app.Application());
    // The expected rectangle starts at the limit on the left and ends at x 0, where the stored one
    // ends, since -1000000 + 1000000 = 0; the top already at the limit leaves a height of 0.
    Read(form, R"(object S: TForm1
  Font.Height = -10000
  PixelsPerInch = 96
  TextHeight = 1
  object TrackBar1: TTrackBar
    Left = -1000000
    Top = 1000000
    Width = 1000000
    Height = 1000000
  end
end
)");
    ASSERT_NE(form.TrackBar1, nullptr);
    EXPECT_EQ(form.TrackBar1->BoundsRect(),
        (platform::Rect {
            -platform::k_coordinate_limit, platform::k_coordinate_limit, platform::k_coordinate_limit, 0 }));
}

// What a description would store for the value.
std::string Written(const PropertyValue& value)
{
    // Integers in decimal, identifiers bare, strings in quotes and sets as a comma-separated list
    // in brackets; the strings compared here have no inner quote to double, and binary values give
    // a fixed text.
    switch (value.kind) {
    case PropertyValue::Kind::Integer:
        return std::to_string(value.integer);
    case PropertyValue::Kind::Identifier:
        return value.text;
    case PropertyValue::Kind::String:
        return "'" + value.text + "'";
    case PropertyValue::Kind::Set: {
        std::string set;
        for (const std::string& item : value.items)
            set += (set.empty() ? "" : ", ") + item;
        return "[" + set + "]";
    }
    case PropertyValue::Kind::Binary:
        break;
    }
    return "binary data";
}

// The tables read back what they set: each line of the descriptions comes back as written, but
// for the events and the designer's flag, which have nothing to read.
TEST(PropertyTables, ReadBackWhatTheDescriptionSet)
{
    const std::set<std::string, std::less<>> k_write_only { "OnClick", "OnChange", "OnShow",
        "OldCreateOrder" };
    // Stored for 192 dots per inch, shown at 96.
    const std::map<std::string, std::string, std::less<>> k_changed_by_reading { { "Font.Height", "-11" } };
    test_support::HeadlessApp app;
    // Both descriptions are checked with the same walk, each read into a form of its own.
    for (std::string_view text : { k_every_child_property, k_every_form_property }) {
        TStandInForm form(&app.Application());
        Read(form, text);
        // The component the lines belong to: set by an object line, and back to the form at each
        // line without " = ", such as end; this works because the descriptions nest one level
        // deep.
        const TComponent* current = &form;
        std::istringstream lines { std::string(text) };
        for (std::string line; std::getline(lines, line);) {
            // Leading spaces are stripped so nested lines parse like top-level ones.
            line.erase(0, line.find_first_not_of(' '));
            if (line.starts_with("object ")) {
                // From "object Image1: TImage" this takes the text between "object " and the
                // colon, Image1.
                std::string name = line.substr(7, line.find(':') - 7);
                auto found = std::ranges::find_if(
                    form.Components(), [&](const auto& c) { return c->Name() == name; });
                // The form's own object line names the form, which is not among its components, so
                // current falls back to the form.
                current = found == form.Components().end() ? &form : found->get();
                continue;
            }
            size_t equals = line.find(" = ");
            if (equals == std::string::npos) {
                current = &form;
                continue;
            }
            // For "Max = 50" the name is Max and the written text 50, compared with what
            // StoredValue gives back, formatted by Written.
            std::string name = line.substr(0, equals), written = line.substr(equals + 3);
            SCOPED_TRACE(current->Name() + "." + name);
            const toolkit::Property* property = current->Properties().Find(name);
            ASSERT_NE(property, nullptr);
            std::optional<PropertyValue> stored = toolkit::StoredValue(*current, *property);
            // StoredValue gives no value for the events and OldCreateOrder, and each of them must
            // come back empty.
            if (k_write_only.contains(name)) {
                EXPECT_FALSE(stored);
                continue;
            }
            ASSERT_TRUE(stored);
            auto changed = k_changed_by_reading.find(name);
            // Font.Height comes back as -11, not the -22 written, since reading scaled it; every
            // other property must read back its own text.
            EXPECT_EQ(Written(*stored), changed == k_changed_by_reading.end() ? written : changed->second);
        }
    }
}

// A stored picture: the class name, the length and the JPEG, in hex digits
// broken up by white space the way stored descriptions wrap them, and also
// inside a digit pair.
TEST(FormReader, ReadsBinaryBlocksWhateverTheWhiteSpaceBetweenDigits)
{
    std::ifstream in(ZOOM_PICTURE_PATH, std::ios::binary);
    std::vector<uint8_t> jpeg { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // A leading 10 is the length of the class name TJPEGImage, followed by the JPEG's length as
    // four bytes, least significant first, then the JPEG itself.
    std::vector<uint8_t> block { 10, 'T', 'J', 'P', 'E', 'G', 'I', 'm', 'a', 'g', 'e' };
    for (int shift : { 0, 8, 16, 24 })
        block.push_back(uint8_t(jpeg.size() >> shift));
    block.insert(block.end(), jpeg.begin(), jpeg.end());
    std::string hex;
    for (size_t i = 0; i < block.size(); ++i) {
        // High digits in upper case and low digits in lower case, so the reader must take both
        // cases.
        hex += "0123456789ABCDEF"[block[i] >> 4];
        // For bytes 5, 102, 199 and so on, a space and a tab fall between the two digits of one
        // pair.
        if (i % 97 == 5)
            hex += " \t";
        hex += "0123456789abcdef"[block[i] & 15];
        // After every 32 bytes a CR LF and indentation, as wrapped descriptions have.
        if (i % 32 == 31)
            hex += "\r\n      ";
    }
    test_support::HeadlessApp app;
    TStandInForm form(&app.Application());
    Read(form, "object S: TForm1\n object Image1: TImage\n  Picture.Data = {\n" + hex + "}\n end\nend\n");
    ASSERT_NE(form.Image1->Picture().Graphic(), nullptr);
    // The decoded picture's size shows the whole JPEG came through the digits and white space
    // intact.
    EXPECT_EQ(form.Image1->Picture().Graphic()->Width(), 1890);
    EXPECT_EQ(form.Image1->Picture().Graphic()->Height(), 1065);
    // Lines still count inside the block: the error after it names the right one.
    int line = 5 + int(std::count(hex.begin(), hex.end(), '\n'));
    try {
        TStandInForm other(&app.Application());
        Read(other, "object S: TForm1\n object Image1: TImage\n  Picture.Data = {\n" + hex + "}\n ?\nend\n");
        ADD_FAILURE() << "read a description with a stray character";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("line " + std::to_string(line) + ":"), std::string::npos)
            << error.Message();
    }
}

TEST(FormReader, RejectsMalformedDescriptionsNamingTheLineAndTheWord)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Texts to be refused: out-of-range numbers, the wrong kind of value, properties of another
    // class, malformed strings and binary blocks, duplicate names and text outside the root
    // object.
    const Case cases[] = {
        { "object S: TForm1\n  Left = ]\nend\n", "line 2: a value expected, found \"]\"" },
        { "object S: TForm1\n  Left 5\nend\n", "line 2: \"=\" expected, found \"5\"" },
        { "object S: TForm1\n  Colour = clBtnFace\nend\n", "line 2: unknown property \"Colour\"" },
        { "object S: TForm1\n  object Image1: TPicture\n  end\nend\n", "line 2: unknown class \"TPicture\"" },
        { "object S: TForm1\n  object Image2: TImage\n  end\nend\n",
            "line 2: TForm1 has no field \"Image2\"" },
        { "object S: TForm1\n  object Label1: TImage\n  end\nend\n",
            "line 2: TForm1 has no field \"Label1\" of class TImage" },
        { "object S: TForm1\n\n  object TrackBar1: TTrackBar\n    OnChange = Missing\n  end\nend\n",
            "line 4: the form has no handler \"Missing\"" },
        { "object S: TForm1\n  Left = 'wide'\nend\n", "line 2: Left needs an integer" },
        { "object S: TForm1\n  AutoScroll = Maybe\nend\n",
            "line 2: AutoScroll needs True or False, not \"Maybe\"" },
        { "object S: TForm1\n  object TrackBar1: TTrackBar\n    TickStyle = tsFancy\n  end\nend\n",
            "line 3: unknown value \"tsFancy\"" },
        { "object S: TForm1\n  Color = clPurpleHaze\nend\n", "line 2: unknown colour \"clPurpleHaze\"" },
        { "object S: TForm1\n  Caption = 'open\nend\n", "line 2: unterminated string" },
        { "object S: TForm1\n  Caption = 'caf\xE9'\nend\n", "line 2: a string that is not UTF-8 text" },
        { "object S: TForm1\n  Caption = '\xED\xA0\x80'\nend\n", "line 2: a string that is not UTF-8 text" },
        { "object S: TForm1\n  Caption = '\xC0\xAF'\nend\n", "line 2: a string that is not UTF-8 text" },
        { "object S: TForm1\n  Left = 99999999999999\nend\n", "line 2: the number 9999999999999" },
        { "object S: TForm1\n  Left = 9999999999\nend\n", "line 2: the integer 9999999999 is out of range" },
        { "object S: TForm1\n  Width = 2000000\nend\n", "line 2: the coordinate 2000000 is out of range" },
        { "object S: TForm1\n  Font.Height = -2147483648\nend\n",
            "line 2: Font.Height -2147483648 is out of range" },
        { "object S: TForm1\n  Font.Height = 2147483647\nend\n",
            "line 2: Font.Height 2147483647 is out of range" },
        { "object S: TForm1\n  Font.Height = 10001\nend\n", "line 2: Font.Height 10001 is out of range" },
        { "object S: TForm1\n  Left = -1000001\nend\n", "line 2: the coordinate -1000001 is out of range" },
        { "object S: TForm1\n  PixelsPerInch = 0\nend\n", "line 2: PixelsPerInch must be positive" },
        { "object S: TForm1\n  TextHeight = -13\nend\n", "line 2: TextHeight must be positive" },
        // The value's line, where name and value stand apart.
        { "object S: TForm1\n  Left =\n    'wide'\nend\n", "line 3: Left needs an integer" },
        { "object S: TForm1\n  Visible = 1\nend\n", "line 2: Visible needs True or False" },
        { "object S: TForm1\n  Name = 'Main'\nend\n", "line 2: Name needs an identifier" },
        { "object S: TForm1\n  Caption = Form1\nend\n", "line 2: Caption needs a string" },
        { "object S: TForm1\n  Font.Style = fsBold\nend\n", "line 2: Font.Style needs a set" },
        { "object S: TForm1\n  Font.Style = [fsBold, fsWide]\nend\n", "line 2: unknown value \"fsWide\"" },
        { "object S: TForm1\n  Font.Charset = 'ANSI'\nend\n", "line 2: Font.Charset needs an identifier" },
        { "object S: TForm1\n  object Image1: TImage\n    Picture.Data = 5\n  end\nend\n",
            "line 3: Picture.Data needs binary data" },
        // Each class has its own properties and its bases', no other class's.
        { "object S: TForm1\n  Max = 10\nend\n", "line 2: unknown property \"Max\"" },
        { "object S: TForm1\n  object TrackBar1: TTrackBar\n    Stretch = True\n  end\nend\n",
            "line 3: unknown property \"Stretch\"" },
        { "object S: TForm1\n  object Image1: TImage\n    TabOrder = 1\n  end\nend\n",
            "line 3: unknown property \"TabOrder\"" },
        { "object S: TForm1\n  Left = 5\n", "line 3: \"end\" expected, found the end of the description" },
        { "object S: TOtherForm\nend\n", "line 1: the description is of \"TOtherForm\", not of TForm1" },
        { "object S: TForm1\nend\nend\n", "line 3: text after the final \"end\"" },
        { "object S: TForm1\n  Font.Style = [fsBold fsItalic]\nend\n",
            "line 2: \",\" expected, found \"fsItalic\"" },
        { "object S: TForm1\n  Left = $10\nend\n", "line 2: unexpected character \"$\"" },
        // Bytes that would not show are quoted by their code.
        { "object S: TForm1\n  Left = \x01\nend\n", "line 2: unexpected character \"\\x01\"" },
        { "object S: TForm1\n  Left = \xEF\nend\n", "line 2: unexpected character \"\\xEF\"" },
        { "object S: TForm1\n  object Image1: TImage\n    Picture.Data = {0A5}\n  end\nend\n",
            "line 3: binary data with an odd number of digits" },
        { "object S: TForm1\n  object Image1: TImage\n    Picture.Data = {0AZZ}\n  end\nend\n",
            "line 3: \"Z\" in binary data" },
        { "object S: TForm1\n  object Image1: TImage\n    Picture.Data = {0A54\n",
            "line 3: binary data without its closing" },
        { "", "line 1: \"object\" expected, found the end of the description" },
        { "object S: TForm1\n  object TrackBar1: TTrackBar\n  end\n  object TrackBar1: TTrackBar\n  "
          "end\nend\n",
            "line 4: a second component named \"TrackBar1\"" },
        { "object S: TForm1\n  object Image1: TImage\n  end\n  object Image1: TImage\n  end\nend\n",
            "line 4: a second component named \"Image1\"" },
    };
    for (const Case& c : cases) {
        // Each case reads into a new form in a new application, so a component made by an earlier
        // case cannot clash with a later one.
        test_support::HeadlessApp app;
        TStandInForm form(&app.Application());
        try {
            Read(form, c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Exception& error) {
            // Each message is looked for as a substring after the "Form description SAMPLE, "
            // prefix, so a case may give only the start, as the 13-digit number for a 14-digit
            // input does.
            EXPECT_NE(
                error.Message().find(std::string("Form description SAMPLE, ") + c.message), std::string::npos)
                << "got: " << error.Message();
        }
    }
}

}
