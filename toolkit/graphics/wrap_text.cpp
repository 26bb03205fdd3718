// SPDX-License-Identifier: MIT
#include "toolkit/graphics/wrap_text.h"

#include "toolkit/core/utf8.h"
#include "toolkit/graphics/text.h"

namespace toolkit {

std::vector<std::string> WrapText(const TFont& font, std::string_view text, int width, size_t max_lines)
{
    // One empty line from the start, so empty text gives a single empty string.
    std::vector<std::string> lines(1);
    int line_width = 0;
    auto width_of = [&](std::string_view part) { return TextExtent(font, part).width; };
    int space = width_of(" ");
    auto new_line = [&] {
        lines.emplace_back();
        line_width = 0;
    };
    // Runs while at most max_lines lines are begun; a line beyond that one means the text did not
    // fit and is cut off below.
    for (size_t at = 0; at < text.size() && lines.size() <= max_lines;) {
        if (text[at] == '\n') {
            new_line();
            ++at;
            continue;
        }
        // A word ends at a space or a line feed; only the space is used up here, the line feed
        // starts a new line at the top of the next turn.
        size_t end = text.find_first_of(" \n", at);
        std::string_view word
            = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at += word.size();
        bool spaced = at < text.size() && text[at] == ' ';
        if (spaced)
            ++at;
        int word_width = width_of(word);
        // A line's first word is never moved on, so a word wider than the whole line is split
        // below instead of leaving an empty line.
        if (line_width > 0 && line_width + word_width > width)
            new_line();
        if (word_width <= width) {
            lines.back() += word;
            line_width += word_width;
        } else {
            // Character by character; never inside a character's bytes.
            for (size_t i = 0; i < word.size() && lines.size() <= max_lines;) {
                size_t next = i;
                NextCharacter(word, next);
                std::string_view character = word.substr(i, next - i);
                int character_width = width_of(character);
                if (line_width > 0 && line_width + character_width > width)
                    new_line();
                lines.back() += character;
                line_width += character_width;
                i = next;
            }
        }
        // The space is kept in the text and counted at the width of one space, so it can push
        // line_width past width; the next word then starts a new line.
        if (spaced) {
            lines.back() += ' ';
            line_width += space;
        }
    }
    // With max_lines 2 and three lines begun, the third is dropped and the second ends in an
    // ellipsis, which can make it wider than width.
    if (lines.size() > max_lines) {
        lines.resize(max_lines);
        lines.back() += "\u2026";
    }
    return lines;
}

}
