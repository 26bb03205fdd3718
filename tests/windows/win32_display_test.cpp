// SPDX-License-Identifier: MIT
// The display's services that need Wine's windows on a real X server: run by tests/windows/e2e.sh,
// not by CTest (whose Wine has no display, where no window can be made).
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

// <windows.h> turns these names of ours into its A/W variants.
#undef CreateWindow

namespace {

using platform::Event;

std::vector<Event> Drain(platform::Display& display)
{
    std::vector<Event> seen;
    while (display.Pending())
        if (auto event = display.NextEvent(display.Now()))
            seen.push_back(*event);
    return seen;
}

HWND HandleOf(platform::Window& window)
{
    return static_cast<platform::Win32Window&>(window).Handle();
}

// What the system's error box shows, read while it is up, from inside its modal loop.
struct SeenBox {
    std::wstring window_class;
    std::vector<std::wstring> texts; // its static texts
    std::vector<std::wstring> buttons;
    bool icon { false };
    HWND owner { nullptr };
    bool owner_enabled { true };
    bool other_enabled { true };
};

constexpr const wchar_t* k_caption = L"zoom box test";
SeenBox g_seen;
HWND g_other = nullptr;

BOOL CALLBACK ReadBoxChild(HWND child, LPARAM)
{
    wchar_t name[64] {};
    GetClassNameW(child, name, 64);
    wchar_t text[256] {};
    GetWindowTextW(child, text, 256);
    if (lstrcmpiW(name, L"Button") == 0)
        g_seen.buttons.emplace_back(text);
    else if (lstrcmpiW(name, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        g_seen.icon = g_seen.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    else if (lstrcmpiW(name, L"Static") == 0 && text[0])
        g_seen.texts.emplace_back(text);
    return TRUE;
}

// Runs in the box's loop until the box is up: reads it, then answers OK.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = FindWindowW(nullptr, k_caption);
    if (!box || !IsWindowVisible(box))
        return;
    KillTimer(nullptr, timer);
    wchar_t name[64] {};
    GetClassNameW(box, name, 64);
    g_seen.window_class = name;
    EnumChildWindows(box, ReadBoxChild, 0);
    g_seen.owner = GetWindow(box, GW_OWNER);
    g_seen.owner_enabled = g_seen.owner && IsWindowEnabled(g_seen.owner);
    g_seen.other_enabled = IsWindowEnabled(g_other);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The error box is the system's own dialog: the caption, the text as its static text (none for
// none), the stop icon and OK; owned by the active window, which it disables, the program's other
// windows disabled with it until it is answered.
TEST(Win32Display, TheErrorBoxIsTheSystemsOwnModalToTheProgram)
{
    std::string failure;
    platform::Win32Display display("zoom_win32_box_test", failure);
    ASSERT_EQ(failure, "");
    auto other = display.CreateWindow({ .outer = { 500, 100, 200, 150 } });
    other->Show(platform::ShowState::Normal);
    auto window = display.CreateWindow({ .outer = { 100, 100, 320, 240 } });
    window->Show(platform::ShowState::Normal);
    window->Activate();
    Drain(display);
    HWND handle = HandleOf(*window);
    g_other = HandleOf(*other);
    ASSERT_TRUE(handle && g_other);
    ASSERT_EQ(GetActiveWindow(), handle);

    for (std::wstring text : { L"JPEG error #28.", L"" }) {
        g_seen = {};
        ASSERT_NE(SetTimer(nullptr, 0, 20, AnswerBox), 0u);
        EXPECT_TRUE(display.ShowMessageBox("zoom box test", text.empty() ? "" : "JPEG error #28."));
        EXPECT_EQ(g_seen.window_class, L"#32770");
        EXPECT_EQ(g_seen.texts, text.empty() ? std::vector<std::wstring> {} : std::vector { text });
        EXPECT_EQ(g_seen.buttons, std::vector<std::wstring> { L"OK" });
        EXPECT_TRUE(g_seen.icon) << "the stop icon";
        EXPECT_EQ(g_seen.owner, handle);
        EXPECT_FALSE(g_seen.owner_enabled);
        EXPECT_FALSE(g_seen.other_enabled);
        EXPECT_TRUE(IsWindowEnabled(handle));
        EXPECT_TRUE(IsWindowEnabled(g_other));
    }
}

// The palette is the system's, 0xRRGGBB, and a change of it reaches the program once.
TEST(Win32Display, ThePaletteIsTheSystemsAndFollowsAChange)
{
    std::string failure;
    platform::Win32Display display("zoom_win32_palette_test", failure);
    ASSERT_EQ(failure, "");
    auto window = display.CreateWindow({ .outer = { 100, 100, 320, 240 } });
    window->Show(platform::ShowState::Normal);
    Drain(display);
    ASSERT_NE(HandleOf(*window), nullptr);
    const COLORREF before = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(display.Palette()[COLOR_HIGHLIGHT],
        ((before & 0xFF) << 16) | (before & 0xFF00) | ((before >> 16) & 0xFF));

    const int element = COLOR_BTNFACE;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF changed = RGB(0x12, 0x34, 0x56);
    ASSERT_TRUE(SetSysColors(1, &element, &changed));
    SendMessageW(HandleOf(*window), WM_SYSCOLORCHANGE, 0, 0);
    SendMessageW(HandleOf(*window), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    std::vector<Event> events = Drain(display);
    const uint32_t read = display.Palette()[COLOR_BTNFACE];
    SetSysColors(1, &element, &face);
    EXPECT_EQ(read, 0x123456u);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                  [](const Event& event) { return event.kind == platform::EventKind::PaletteChanged; }),
        1);
}

}
