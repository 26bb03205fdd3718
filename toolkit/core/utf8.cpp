// SPDX-License-Identifier: MIT
#include "toolkit/core/utf8.h"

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
    auto invalid = [&] {
        at += 1;
        if (valid)
            *valid = false;
        return k_replacement_character;
    };
    unsigned char lead = byte(at);
    size_t length = SequenceLength(lead);
    if (length == 0 || at + length > text.size())
        return invalid();
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return invalid();
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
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
    for (size_t at = 0; at < text.size();) {
        bool valid = false;
        NextCharacter(text, at, &valid);
        if (!valid)
            return false;
    }
    return true;
}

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
    // Blocks where a capital and its small letter stand a fixed distance apart.
    struct Block {
        char32_t first, last, distance;
    };
    constexpr Block k_blocks[] = {
        { U'A', U'Z', 0x20 }, { 0xC0, 0xDE, 0x20 }, // Latin-1, but for the multiplication sign below
        { 0x391, 0x3AB, 0x20 }, // Greek, but for the gap at 0x3A2
        { 0x388, 0x38A, 0x25 }, { 0x400, 0x40F, 0x50 }, // Cyrillic
        { 0x410, 0x42F, 0x20 }, { 0x531, 0x556, 0x30 }, // Armenian
        { 0xFF21, 0xFF3A, 0x20 }, // full-width Latin
    };
    if (c == 0xD7 || c == 0x3A2)
        return c;
    for (const Block& block : k_blocks) {
        if (c >= block.first && c <= block.last)
            return c + block.distance;
    }
    if (c == 0x386)
        return 0x3AC;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A and the Cyrillic supplement: capitals and small letters in pairs.
    bool even_pairs = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481)
        || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F);
    bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
    if (even_pairs && c % 2 == 0)
        return c + 1;
    if (odd_pairs && c % 2 == 1)
        return c + 1;
    if (c == 0x130)
        return U'i';
    return c;
}

}
