// SPDX-License-Identifier: MIT
#include "platform/win32/win32_text.h"

#include <algorithm>

#include <windows.h>

namespace platform {

// The first call measures the UTF-16 length and the second converts into a buffer of exactly that
// size. A failed measurement returns 0 and yields an empty string.
std::wstring Utf16FromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring utf16(size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), utf16.data(), length);
    return utf16;
}

// Measures first, then converts, as above. A failed measurement yields an empty string.
std::string Utf8FromUtf16(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    int length
        = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}
