// SPDX-License-Identifier: MIT
#include "toolkit/core/utf8.h"
#include "toolkit/graphics/text.h"
#include "toolkit/graphics/wrap_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(WrapText, BreaksAtSpacesLineFeedsAndBetweenCharactersOnly)
{
    TFont font;
    font.SetHeight(-15);
    // Widths come from measuring with the same font, so the cases hold whatever the installed
    // faces make of the text. The few pixels of slack keep a line that should fit from sitting
    // exactly on the limit.
    auto width_of = [&](std::string_view text) { return toolkit::TextExtent(font, text).width; };
    struct Case {
        const char* what;
        std::string text;
        int width;
        size_t max_lines;
        Lines lines;
    };
    // At width_of("트랙") + 1 a third syllable never fits, so six syllables with no space between
    // them split two by two. With max_lines 2, the second line ends in an ellipsis.
    const Case cases[] = {
        { "a text that fits", "one two", width_of("one two") + 4, 5, { "one two" } },
        // The space stays at the end of its line, where it draws nothing.
        { "a word that does not fit any more", "one two three", width_of("one two") + 4, 5,
            { "one two ", "three" } },
        { "a line feed", "one\ntwo", 1000, 5, { "one", "two" } },
        { "an empty text is one empty line", "", 100, 5, { "" } },
        { "a word wider than the line", "트랙바트랙바", width_of("트랙") + 1, 5, { "트랙", "바트", "랙바" } },
        { "more lines than allowed", "a\nb\nc\nd", 1000, 2, { "a", "b\u2026" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines = toolkit::WrapText(font, c.text, c.width, c.max_lines);
        EXPECT_EQ(lines, c.lines);
        // Every line must be whole UTF-8, so a break between Hangul syllables never lands inside
        // one syllable's three bytes.
        for (const std::string& line : lines)
            EXPECT_TRUE(toolkit::IsUtf8(line)) << "a character was split: " << line;
    }
}

}
