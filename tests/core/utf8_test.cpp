// SPDX-License-Identifier: MIT
#include "toolkit/core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using toolkit::k_replacement_character;

// Every character a text decodes to, and whether each was well-formed.
std::vector<std::pair<char32_t, bool>> Decode(std::string_view text)
{
    // Decodes a whole text through NextCharacter. EXPECT_GT checks that each call consumes at
    // least one byte.
    std::vector<std::pair<char32_t, bool>> found;
    for (size_t at = 0; at < text.size();) {
        bool valid = false;
        size_t before = at;
        char32_t c = toolkit::NextCharacter(text, at, &valid);
        EXPECT_GT(at, before);
        found.emplace_back(c, valid);
    }
    return found;
}

TEST(Utf8, DecodesEachLengthAtItsBoundsAndEncodesBack)
{
    // The edges of each encoded length, with U+D7FF and U+E000 on either side of the surrogates. A
    // length changes at 0x80, 0x800 and 0x10000, so U+7FF takes 2 bytes and U+800 takes 3.
    for (char32_t c : { U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xD7FF', U'\xE000', U'\xFFFF',
             U'\x10000', U'\x10FFFF' }) {
        std::string text;
        toolkit::AppendUtf8(text, c);
        SCOPED_TRACE(testing::PrintToString(text));
        // Checks that the encoding has the length its range calls for.
        EXPECT_EQ(text.size(), c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u);
        // Decoding the encoding gives back exactly one well-formed character, the one encoded.
        EXPECT_EQ(Decode(text), (std::vector<std::pair<char32_t, bool>> { { c, true } }));
        EXPECT_TRUE(toolkit::IsUtf8(text));
    }
}

TEST(Utf8, ABrokenSequenceIsOneReplacementPerByteAndWhatFollowsStillReads)
{
    struct Case {
        const char* what;
        std::string text;
        size_t replacements;
    };
    // Each case holds the number of replacements its broken bytes must give: "\xE3\x80z" gives
    // two, then 'z' decodes normally.
    const Case cases[] = {
        { "a stray continuation byte", "\x80", 1 },
        { "a lead byte of no sequence", "\xFF", 1 },
        { "cut short at the end", "\xE3\x80", 2 },
        { "cut short by a plain character", "\xE3\x80z", 2 },
        { "overlong two bytes", "\xC0\xAF", 2 },
        { "overlong three bytes", "\xE0\x80\xAF", 3 },
        { "a surrogate", "\xED\xA0\x80", 3 },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The appended 'b' must come out last and well-formed, so it shows that decoding resumes
        // right after the broken bytes.
        std::string text = c.text + "b";
        auto decoded = Decode(text);
        ASSERT_FALSE(decoded.empty());
        EXPECT_EQ(decoded.back(), std::make_pair(U'b', true));
        size_t replacements = 0;
        for (auto [character, valid] : decoded) {
            if (!valid) {
                EXPECT_EQ(character, k_replacement_character);
                ++replacements;
            }
        }
        EXPECT_EQ(replacements, c.replacements);
        EXPECT_FALSE(toolkit::IsUtf8(text));
    }
    // An empty text counts as well-formed.
    EXPECT_TRUE(toolkit::IsUtf8(""));
}

TEST(Utf8, LowerCaseFollowsTheUnicodeDataAndLeavesTheRestAlone)
{
    struct Case {
        char32_t capital, small;
    };
    // Characters without case, or without a small form, must come back unchanged.
    const Case cases[] = {
        { U'A', U'a' }, { U'Z', U'z' }, { U'a', U'a' }, { U'@', U'@' }, { U'[', U'[' },
        { U'\xC0', U'\xE0' }, // À
        { U'\xD7', U'\xD7' }, // ×, between capitals, has no small form
        { U'\x391', U'\x3B1' }, // Greek Alpha
        { U'\x416', U'\x436' }, // Cyrillic Zhe
        { U'\xD55C', U'\xD55C' }, // Hangul has no case
        { U'\x10400', U'\x10428' }, // Deseret, beyond the basic plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolkit::ToLower(c.capital), c.small) << std::hex << uint32_t(c.capital);
}

}
