// SPDX-License-Identifier: MIT
#include "platform/accessible_text.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace platform {

namespace {

    // The code points of UTF-8 text, one a character as clients count them: a character begins at
    // every byte that does not continue one, so a stray continuation byte goes with the one before.
    std::u32string CodePoints(std::string_view utf8)
    {
        std::u32string out;
        for (char byte : utf8) {
            auto bits = uint8_t(byte);
            if ((bits & 0xC0) == 0x80) {
                if (!out.empty())
                    out.back() = (out.back() << 6) | (bits & 0x3Fu);
                continue;
            }
            int continuation = bits >= 0xF0 ? 3 : bits >= 0xE0 ? 2 : bits >= 0xC0 ? 1 : 0;
            out.push_back(continuation == 0 ? bits : bits & (0x3Fu >> continuation));
        }
        return out;
    }

    bool IsSpace(char32_t c)
    {
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0xA0 || c == 0x3000
            || (c >= 0x2000 && c <= 0x200A);
    }
    bool EndsSentence(char32_t c)
    {
        return c == U'.' || c == U'!' || c == U'?' || c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
    }
    // Whether a sentence ends just before the offset: a mark, then a space or the text's end (so
    // "3.5" ends none); an ideographic mark needs no space after it.
    bool SentenceEndsAt(const std::u32string& text, size_t at)
    {
        if (at == 0 || !EndsSentence(text[at - 1]))
            return false;
        return at == text.size() || IsSpace(text[at]) || text[at - 1] >= 0x3000;
    }
    // Letters and digits of any script; spaces and punctuation are between words.
    bool IsWordCharacter(char32_t c)
    {
        if (IsSpace(c) || c < 0x20)
            return false;
        if (c < 0x80)
            return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')
                || c == U'_';
        bool punctuation = (c >= 0x2010 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F)
            || (c >= 0xFF01 && c <= 0xFF0F) || c == 0xFF1F || c == 0xA1 || c == 0xBF;
        return !punctuation;
    }

    // Every offset where a piece begins, 0 and the length included, in order.
    std::vector<int> Boundaries(const std::u32string& text, TextBoundary boundary)
    {
        int count = int(text.size());
        std::vector<int> at { 0 };
        for (int i = 1; i < count; ++i) {
            char32_t before = text[size_t(i) - 1], here = text[size_t(i)];
            bool is = false;
            switch (boundary) {
            case TextBoundary::Character:
                is = true;
                break;
            case TextBoundary::WordStart:
                is = IsWordCharacter(here) && !IsWordCharacter(before);
                break;
            case TextBoundary::WordEnd:
                is = IsWordCharacter(before) && !IsWordCharacter(here);
                break;
            case TextBoundary::SentenceStart: {
                // After a sentence's end and the spaces that follow it.
                auto end = size_t(i);
                while (end > 0 && IsSpace(text[end - 1]))
                    --end;
                is = !IsSpace(here) && SentenceEndsAt(text, end);
                break;
            }
            case TextBoundary::SentenceEnd:
                is = SentenceEndsAt(text, size_t(i));
                break;
            case TextBoundary::LineStart:
                is = before == U'\n';
                break;
            case TextBoundary::LineEnd:
                is = here == U'\n';
                break;
            }
            if (is)
                at.push_back(i);
        }
        if (count > 0)
            at.push_back(count);
        return at;
    }

}

TextSpan TextPiece(std::string_view utf8, int offset, TextBoundary boundary, TextSide side)
{
    std::u32string text = CodePoints(utf8);
    int count = int(text.size());
    // An offset outside the text names no piece.
    if (offset < 0 || offset > count) {
        int end = offset < 0 ? 0 : count;
        return { end, end };
    }
    std::vector<int> at = Boundaries(text, boundary);
    // The piece holding the offset is [at[i], at[i + 1]); at the text's end, the empty one there.
    auto index = size_t(std::upper_bound(at.begin(), at.end(), offset) - at.begin()) - 1;
    bool at_end = index + 1 == at.size();
    auto piece = [&](size_t i) {
        return i + 1 < at.size() ? TextSpan { at[i], at[i + 1] } : TextSpan { count, count };
    };
    switch (side) {
    case TextSide::At:
        return piece(index);
    case TextSide::Before:
        return index > 0 ? piece(index - 1) : TextSpan {};
    case TextSide::After:
        return at_end ? TextSpan { count, count } : piece(index + 1);
    }
    return {};
}

int CharacterAtPoint(const std::vector<Rect>& boxes, Point point)
{
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].Contains(point))
            return int(i);
    }
    return -1;
}

Rect RangeBox(const std::vector<Rect>& boxes, int start, int end)
{
    int count = int(boxes.size());
    start = std::clamp(start, 0, count);
    end = std::clamp(end, start, count);
    if (start == end)
        return {};
    int left = boxes[size_t(start)].x, top = boxes[size_t(start)].y;
    int right = boxes[size_t(start)].Right(), bottom = boxes[size_t(start)].Bottom();
    for (int i = start + 1; i < end; ++i) {
        const Rect& box = boxes[size_t(i)];
        left = std::min(left, box.x), top = std::min(top, box.y);
        right = std::max(right, box.Right()), bottom = std::max(bottom, box.Bottom());
    }
    return { left, top, right - left, bottom - top };
}

}
