// SPDX-License-Identifier: MIT
#pragma once

// Windows speaks UTF-16; the rest of the program UTF-8.

#include <string>
#include <string_view>

namespace platform {

std::wstring Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::wstring_view utf16);

}
