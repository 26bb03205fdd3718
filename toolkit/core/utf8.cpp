// SPDX-License-Identifier: MIT
#include "toolkit/core/utf8.h"

#include <algorithm>
#include <iterator>

namespace toolkit {

namespace {

    // The length of the sequence that the byte starts; 0 when it starts none.
    size_t SequenceLength(unsigned char lead)
    {
        if (lead < 0x80)
            return 1;
        if ((lead & 0xE0) == 0xC0)
            return 2;
        if ((lead & 0xF0) == 0xE0)
            return 3;
        if ((lead & 0xF8) == 0xF0)
            return 4;
        return 0;
    }

}

char32_t NextCharacter(std::string_view text, size_t& at, bool* valid)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Steps over one byte only, so decoding resumes at the very next byte, which may itself start
    // a good sequence.
    auto invalid = [&] {
        at += 1;
        if (valid)
            *valid = false;
        return k_replacement_character;
    };
    unsigned char lead = byte(at);
    size_t length = SequenceLength(lead);
    // The lead byte is read before any length check, so the caller must have at below text.size();
    // a sequence that would run past the end is refused rather than read.
    if (length == 0 || at + length > text.size())
        return invalid();
    // The lead keeps only the bits its pattern leaves free. For length 2 the mask 0x7F >> 2 is
    // 0x1F, so for é, C3 A9, c starts at 3 and the loop makes 3 << 6 | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return invalid();
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // These are the least values each length may carry, and anything smaller is an overlong form:
    // C0 80 decodes to 0, which is below 0x80, and is refused.
    constexpr char32_t k_smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (c < k_smallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return invalid();
    at += length;
    if (valid)
        *valid = true;
    return c;
}

bool IsUtf8(std::string_view text)
{
    // Empty text is true, and the first bad sequence stops the walk.
    for (size_t at = 0; at < text.size();) {
        bool valid = false;
        NextCharacter(text, at, &valid);
        if (!valid)
            return false;
    }
    return true;
}

// The branch is chosen by the size of c alone: U+20AC falls in the third branch and gives E2 82
// AC.
void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | c >> 6);
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | c >> 12);
        text += char(0x80 | (c >> 6 & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | c >> 18);
        text += char(0x80 | (c >> 12 & 0x3F));
        text += char(0x80 | (c >> 6 & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

char32_t ToLower(char32_t c)
{
    struct Mapping {
        char32_t capital, small;
    };
    static constexpr Mapping k_mappings[] = {
#include "toolkit/core/lower_case_table.inc"
    };
    // This is a binary search, so the table must be sorted by capital; a character with no entry
    // comes back unchanged.
    const Mapping* found = std::lower_bound(std::begin(k_mappings), std::end(k_mappings), c,
        [](const Mapping& mapping, char32_t wanted) { return mapping.capital < wanted; });
    return found != std::end(k_mappings) && found->capital == c ? found->small : c;
}

}
