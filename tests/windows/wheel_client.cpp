// SPDX-License-Identifier: MIT
// Turns the wheel as a precision touchpad does, in parts of a notch, for tests/windows/e2e.sh:
//   wheel_client DELTA COUNT [horizontal]
// sends COUNT wheel messages of DELTA (WHEEL_DELTA, 120, is a notch; positive is away from the user,
// or right) to the window under the pointer, as input from the system's own mouse.
// Exits 2 for bad arguments, 1 when the system takes fewer messages than sent.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3 || argc > 4 || (argc == 4 && std::wstring(argv[3]) != L"horizontal")) {
        std::fprintf(stderr, "usage: wheel_client DELTA COUNT [horizontal]\n");
        return 2;
    }
    wchar_t* end = nullptr;
    long delta = std::wcstol(argv[1], &end, 10);
    bool delta_read = *end == 0 && delta >= -32768 && delta <= 32767 && delta != 0;
    long count = std::wcstol(argv[2], &end, 10);
    if (!delta_read || *end != 0 || count < 1 || count > 1000) {
        std::fprintf(stderr, "wheel_client: DELTA must be a nonzero 16-bit number and COUNT 1 to 1000\n");
        return 2;
    }
    INPUT turn {};
    turn.type = INPUT_MOUSE;
    turn.mi.dwFlags = argc == 4 ? MOUSEEVENTF_HWHEEL : MOUSEEVENTF_WHEEL;
    // mouseData is a DWORD that carries the signed delta.
    turn.mi.mouseData = DWORD(delta);
    std::vector<INPUT> turns(size_t(count), turn);
    UINT sent = SendInput(UINT(turns.size()), turns.data(), sizeof(INPUT));
    return sent == turns.size() ? 0 : 1;
}
