// SPDX-License-Identifier: MIT
// A text's pieces by boundary over UTF-8, counted in characters, and its drawn boxes found by point.

#include "platform/accessible_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using platform::Point;
using platform::Rect;
using platform::TextBoundary;
using platform::TextPiece;
using platform::TextSide;
using platform::TextSpan;

TEST(AccessibleText, PiecesByBoundaryCountCharactersNotBytes)
{
    struct Case {
        const char* text;
        int offset;
        TextBoundary boundary;
        TextSide side;
        TextSpan span;
    };
    const Case k_cases[] = {
        // Words: a start runs to the next start, spaces after a word its own; an end to the next end.
        { "트랙바를 끌어주세요.", 0, TextBoundary::WordStart, TextSide::At, { 0, 5 } },
        { "트랙바를 끌어주세요.", 4, TextBoundary::WordStart, TextSide::At, { 0, 5 } },
        { "트랙바를 끌어주세요.", 10, TextBoundary::WordStart, TextSide::At, { 5, 11 } },
        { "트랙바를 끌어주세요.", 11, TextBoundary::WordStart, TextSide::At, { 11, 11 } },
        { "트랙바를 끌어주세요.", 8, TextBoundary::WordEnd, TextSide::At, { 4, 10 } },
        { "트랙바를 끌어주세요.", 10, TextBoundary::WordEnd, TextSide::At, { 10, 11 } },
        { "  two  words", 1, TextBoundary::WordStart, TextSide::At, { 0, 2 } },
        { "  two  words", 3, TextBoundary::WordStart, TextSide::After, { 7, 12 } },
        { "  two  words", 8, TextBoundary::WordStart, TextSide::Before, { 2, 7 } },
        { "a-b", 1, TextBoundary::WordStart, TextSide::At, { 0, 2 } },
        // Sentences: after an ending mark and the spaces that follow it; a mark inside a number ends none.
        { "Ein Satz. Noch einer! 3.5 ok?", 3, TextBoundary::SentenceStart, TextSide::At, { 0, 10 } },
        { "Ein Satz. Noch einer! 3.5 ok?", 12, TextBoundary::SentenceStart, TextSide::At, { 10, 22 } },
        { "Ein Satz. Noch einer! 3.5 ok?", 24, TextBoundary::SentenceStart, TextSide::At, { 22, 29 } },
        { "Ein Satz. Noch einer! 3.5 ok?", 12, TextBoundary::SentenceEnd, TextSide::At, { 9, 21 } },
        { "Ein Satz. Noch einer! 3.5 ok?", 24, TextBoundary::SentenceEnd, TextSide::At, { 21, 29 } },
        { "끝났다。 다음", 5, TextBoundary::SentenceStart, TextSide::At, { 5, 7 } },
        // Lines: the newline belongs to the line it ends, or begins the piece up to the next one's end.
        { "one\ntwo", 1, TextBoundary::LineStart, TextSide::At, { 0, 4 } },
        { "one\ntwo", 5, TextBoundary::LineStart, TextSide::At, { 4, 7 } },
        { "one\ntwo", 5, TextBoundary::LineEnd, TextSide::At, { 3, 7 } },
        { "one\ntwo", 1, TextBoundary::LineStart, TextSide::After, { 4, 7 } },
        // Characters, whatever their length in bytes; an offset outside names the empty piece at the nearer
        // end.
        { "a한😀b", 2, TextBoundary::Character, TextSide::At, { 2, 3 } },
        { "a한😀b", 2, TextBoundary::Character, TextSide::Before, { 1, 2 } },
        { "a한😀b", 2, TextBoundary::Character, TextSide::After, { 3, 4 } },
        { "a한😀b", 4, TextBoundary::Character, TextSide::Before, { 3, 4 } },
        { "a한😀b", INT_MAX, TextBoundary::Character, TextSide::After, { 4, 4 } },
        { "a한😀b", INT_MIN, TextBoundary::Character, TextSide::After, { 0, 0 } },
        { "a한😀b", 5, TextBoundary::Character, TextSide::Before, { 4, 4 } },
        { "", 0, TextBoundary::WordStart, TextSide::At, { 0, 0 } },
        { "", 3, TextBoundary::LineEnd, TextSide::After, { 0, 0 } },
        // A byte that continues no character counts with the one before it, as every offset is counted.
        { "a\x80z\xE0\x80", 1, TextBoundary::Character, TextSide::At, { 1, 2 } },
        { "a\x80z\xE0\x80", 2, TextBoundary::Character, TextSide::After, { 3, 3 } },
        { "\x80\x80"
          "a b",
            1, TextBoundary::WordStart, TextSide::At, { 0, 2 } },
    };
    for (const Case& c : k_cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at " << c.offset << ", boundary "
                                        << int(c.boundary) << ", side " << int(c.side));
        EXPECT_EQ(TextPiece(c.text, c.offset, c.boundary, c.side), c.span);
    }
}

TEST(AccessibleText, APointFindsTheCharacterDrawnThereAndARangeItsBoxes)
{
    // Three characters drawn 10, 0 (a control character) and 6 pixels wide, 12 high.
    const std::vector<Rect> boxes { { 0, 0, 10, 12 }, { 10, 0, 0, 12 }, { 10, 0, 6, 12 } };
    struct Hit {
        Point at;
        int character;
    };
    for (Hit c : { Hit { { 0, 0 }, 0 }, Hit { { 9, 11 }, 0 }, Hit { { 10, 5 }, 2 }, Hit { { 15, 5 }, 2 },
             Hit { { 16, 5 }, -1 }, Hit { { 5, 12 }, -1 }, Hit { { -1, 5 }, -1 },
             Hit { { INT_MIN, INT_MAX }, -1 } }) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        EXPECT_EQ(platform::CharacterAtPoint(boxes, c.at), c.character);
    }
    EXPECT_EQ(platform::RangeBox(boxes, 0, 3), (Rect { 0, 0, 16, 12 }));
    EXPECT_EQ(platform::RangeBox(boxes, 2, 3), (Rect { 10, 0, 6, 12 }));
    EXPECT_EQ(platform::RangeBox(boxes, INT_MIN, INT_MAX), (Rect { 0, 0, 16, 12 }));
    EXPECT_EQ(platform::RangeBox(boxes, 2, 1), Rect {});
    EXPECT_EQ(platform::RangeBox(boxes, 3, INT_MAX), Rect {});
}

}
