// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace toolkit {

inline constexpr char32_t k_replacement_character = U'\uFFFD';

/// Decodes the character at `at` and steps past it. A byte that starts no
/// well-formed sequence (a stray continuation byte, an overlong form, a
/// surrogate, a value past U+10FFFF, a sequence cut short) reads as
/// U+FFFD and is stepped over alone; `valid` says which it was.
char32_t NextCharacter(std::string_view text, size_t& at, bool* valid = nullptr);
/// True when the text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);
/// Appends the character's UTF-8 bytes.
void AppendUtf8(std::string& text, char32_t c);
/// The character's simple lower-case mapping from the Unicode data (the same
/// on every system, whatever its C library and locale); any other character as it is.
char32_t ToLower(char32_t c);

}
