// SPDX-License-Identifier: MIT
// Reads the visible top-level window of a caption, for tests/windows/e2e.sh:
//   box_probe CAPTION
// prints, one line each, its window class ("class: #32770"), each static text ("text: ..."), each
// button's text ("button: OK"), whether a static shows an icon ("icon: yes"), and its owner
// ("owner: TITLE enabled", "owner: TITLE disabled" or "owner: none"), in UTF-8.
// Exits 2 for bad arguments, 1 when no such window is up.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}

bool g_icon = false;

BOOL CALLBACK PrintChild(HWND child, LPARAM)
{
    wchar_t name[64] {};
    GetClassNameW(child, name, 64);
    wchar_t text[1024] {};
    GetWindowTextW(child, text, 1024);
    if (lstrcmpiW(name, L"Button") == 0)
        std::printf("button: %s\n", Utf8(text).c_str());
    else if (lstrcmpiW(name, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        g_icon = g_icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    else if (lstrcmpiW(name, L"Static") == 0)
        std::printf("text: %s\n", Utf8(text).c_str());
    return TRUE;
}

}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: box_probe CAPTION\n");
        return 2;
    }
    HWND box = FindWindowW(nullptr, argv[1]);
    if (!box || !IsWindowVisible(box)) {
        std::fprintf(stderr, "box_probe: no window captioned so\n");
        return 1;
    }
    wchar_t name[64] {};
    GetClassNameW(box, name, 64);
    std::printf("class: %s\n", Utf8(name).c_str());
    EnumChildWindows(box, PrintChild, 0);
    std::printf("icon: %s\n", g_icon ? "yes" : "no");
    if (HWND owner = GetWindow(box, GW_OWNER)) {
        wchar_t title[256] {};
        GetWindowTextW(owner, title, 256);
        std::printf("owner: %s %s\n", Utf8(title).c_str(), IsWindowEnabled(owner) ? "enabled" : "disabled");
    } else {
        std::printf("owner: none\n");
    }
    return 0;
}
