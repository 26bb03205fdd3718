// SPDX-License-Identifier: MIT
#include "platform/win32/win32_platform.h"

#include "platform/win32/win32_display.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace platform {

// A non-empty failure string means construction failed; the unusable display is dropped and only
// the reason is returned.
OpenedDisplay OpenWin32Display(const ProgramIdentity& program)
{
    std::string failure;
    auto display = std::make_unique<Win32Display>(program.class_name, failure);
    if (!failure.empty())
        return { nullptr, failure };
    return { std::move(display), {} };
}

std::string ExecutablePath()
{
    // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return Utf8FromUtf16(path);
        }
        // For example, a 300-character path fills the 260-character buffer, which
        // GetModuleFileNameW reports as a length equal to the size. The buffer doubles to 520 and
        // the path is read again.
        path.resize(path.size() * 2);
    }
}

}
