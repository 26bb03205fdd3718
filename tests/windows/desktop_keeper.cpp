// SPDX-License-Identifier: MIT
// Holds Wine's desktop for a whole test run. Wine closes a desktop a moment after the last program
// on it ends, and a program that starts while it closes gets a desktop without its message window:
// creating a window there fails, with no error code. Between tests nothing runs, so on a busy
// machine a test could start in that moment; with this program on the desktop it never closes.
// Prints "ready" once its window is made, then waits until the wineserver ends it.

#include <windows.h>

#include <cstdio>

int wmain()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "desktop_keeper: no window on the desktop (error %lu)\n", GetLastError());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
