// SPDX-License-Identifier: MIT
#include "platform/win32/win32_display.h"

#include "platform/resolution.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include <windows.h>
// <windows.h> turns these names of ours into its A/W variants.
#undef CreateWindow

namespace platform {

namespace {

    // Maps the launcher's show request in STARTUPINFO onto ShowState. Without STARTF_USESHOWWINDOW
    // no request was made, so the result is Normal. Every minimizing command becomes Minimized and
    // SW_SHOWMAXIMIZED becomes Maximized. Any other command, SW_HIDE included, falls to Normal.
    ShowState ReadStartupShowState()
    {
        STARTUPINFOW startup {};
        // GetStartupInfoW needs cb set to the structure's size before it fills the rest.
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        if (!(startup.dwFlags & STARTF_USESHOWWINDOW))
            return ShowState::Normal;
        switch (startup.wShowWindow) {
        case SW_SHOWMAXIMIZED:
            return ShowState::Maximized;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            return ShowState::Minimized;
        default:
            return ShowState::Normal;
        }
    }

    // Fills each palette slot from GetSysColor, using the slot index as the colour index, so the
    // palette's order follows the system's COLOR_ numbering.
    SystemPalette ReadSystemPalette()
    {
        SystemPalette palette {};
        for (size_t index = 0; index < palette.size(); ++index) {
            // COLORREF is 0x00BBGGRR.
            DWORD bgr = GetSysColor(int(index));
            // Swaps red and blue into 0x00RRGGBB. For example, pure red as COLORREF 0x000000FF
            // becomes 0x00FF0000.
            palette[index] = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
        }
        return palette;
    }

    // EnumThreadWindows callback. The LPARAM carries the address of the std::vector<HWND> being
    // filled. Returning TRUE keeps the enumeration going through all of the thread's windows, and
    // hidden or disabled ones are skipped.
    BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM windows)
    {
        if (IsWindowVisible(window) && IsWindowEnabled(window))
            reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
        return TRUE;
    }

    // Milliseconds left until the deadline, rounded up so the wait does not end just before it.
    // For example, 2.3 ms left becomes 3. A deadline already past gives 0.
    DWORD TimeoutMs(Clock::time_point now, Clock::time_point deadline)
    {
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        // INFINITE is 0xFFFFFFFF: a far deadline stays finite.
        return DWORD(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
    }

}

// On failure this sets `failure` and returns with m_registered false and no application window, so
// the destructor has nothing to undo.
Win32Display::Win32Display(std::string class_name, std::string& failure)
    : m_instance(GetModuleHandleW(nullptr))
    , m_class_name(Utf16FromUtf8(class_name))
    , m_startup_show_state(ReadStartupShowState())
{
    if (!Win32Window::RegisterWindowClass(m_instance, m_class_name)) {
        failure = "cannot register the window class \"" + class_name + "\" (error "
            + std::to_string(GetLastError()) + ")";
        return;
    }
    m_registered = true;
    // The application's own window: never shown, it only carries the application's title.
    m_application_window = CreateWindowExW(
        0, m_class_name.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, m_instance, nullptr);
    // Reads the primary screen's vertical DPI and colour depth once, when a screen DC can be had;
    // otherwise the member defaults of 96 and 32 stay. Depth is bits per plane times planes, for
    // example 32 × 1 = 32.
    if (HDC screen = GetDC(nullptr)) {
        m_dpi = BoundedDpi(GetDeviceCaps(screen, LOGPIXELSY));
        m_depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(nullptr, screen);
    }
    // m_screen_reader starts false here, so a running screen reader queues an AccessibilityChanged
    // event before the first NextEvent.
    ReadScreenReaderFlag();
    // Assigned directly, so no PaletteChanged is posted for the first reading.
    m_palette = ReadSystemPalette();
}

// The hidden window is destroyed before the class is unregistered, because UnregisterClassW fails
// while windows of the class still exist.
Win32Display::~Win32Display()
{
    if (m_application_window)
        DestroyWindow(m_application_window);
    if (m_registered)
        UnregisterClassW(m_class_name.c_str(), m_instance);
}

// Posts AccessibilityChanged only on the transition to active. A second client, or a client seen
// while a screen reader already made it active, posts nothing. m_client_seen is never reset.
void Win32Display::NoteAccessibilityClient()
{
    bool was_active = AccessibilityActive();
    m_client_seen = true;
    if (!was_active)
        Post({ .kind = EventKind::AccessibilityChanged });
}

// Compares the combined state before and after the reading, so an event is posted only when
// AccessibilityActive flips. A screen reader stopping after a client was seen posts nothing. A
// failing SystemParametersInfoW counts as no screen reader.
void Win32Display::ReadScreenReaderFlag()
{
    bool was_active = AccessibilityActive();
    BOOL running = FALSE;
    m_screen_reader = SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running;
    if (AccessibilityActive() != was_active)
        Post({ .kind = EventKind::AccessibilityChanged });
}

// Repeated system notifications with unchanged colours stay silent; only a palette differing in
// some slot is stored and announced.
void Win32Display::ReadPalette()
{
    SystemPalette palette = ReadSystemPalette();
    if (palette == m_palette)
        return;
    m_palette = palette;
    Post({ .kind = EventKind::PaletteChanged });
}

bool Win32Display::ShowMessageBox(std::string_view caption, std::string_view text)
{
    // Owned by the active window, the box opens over it, on its monitor, and the system disables
    // it while the box is up; the program's other windows are disabled here for as long, as they
    // would be for a box of no owner (task-modal), which is what a box with no window active is.
    HWND owner = GetActiveWindow();
    // Stays empty when no window is active, so the re-enabling loop after the box does nothing.
    std::vector<HWND> others;
    if (owner) {
        EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&others));
        // The owner is left to the system, which disables it for the box's lifetime itself.
        std::erase(others, owner);
        for (HWND other : others)
            EnableWindow(other, FALSE);
    }
    // MB_SETFOREGROUND brings the box to the front even when the program is in the background.
    UINT style = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? MB_APPLMODAL : MB_TASKMODAL);
    int answer = MessageBoxW(owner, Utf16FromUtf8(text).c_str(), Utf16FromUtf8(caption).c_str(), style);
    for (HWND other : others)
        EnableWindow(other, TRUE);
    // MessageBoxW returns 0 only when the box could not be shown, so true means it was shown and
    // dismissed.
    return answer != 0;
}

Rect Win32Display::MonitorArea(Point screen_point) const
{
    // MONITOR_DEFAULTTONEAREST picks the closest monitor for a point that lies on none.
    HMONITOR monitor = MonitorFromPoint(POINT { screen_point.x, screen_point.y }, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    const RECT& work = info.rcWork;
    // The work area, which leaves out the taskbar, is converted from edges to origin and size. For
    // example, edges 0, 0, 1920, 1040 give {0, 0, 1920, 1040}.
    return { int(work.left), int(work.top), int(work.right - work.left), int(work.bottom - work.top) };
}

void Win32Display::SetApplicationTitle(std::string_view utf8)
{
    // Does nothing when the hidden window could not be created in the constructor.
    if (m_application_window)
        SetWindowTextW(m_application_window, Utf16FromUtf8(utf8).c_str());
}

std::unique_ptr<Window> Win32Display::CreateWindow(const WindowOptions& options)
{
    // The window is handed this display along with the options.
    return std::make_unique<Win32Window>(*this, options);
}

void Win32Display::PumpMessages()
{
    MSG message;
    // Drains the thread's queue without blocking. Dispatch runs the window procedures, and events
    // they hand to Post collect in m_ready.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Turns key messages into character messages ahead of dispatch.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool Win32Display::Pending()
{
    // Pumps first, so events produced by messages already queued count as pending.
    PumpMessages();
    return !m_ready.empty();
}

// Returns events in the order they were posted, pumping before each check. When nothing is ready
// it waits for new messages, forever without a deadline, and returns empty once the deadline has
// been reached.
std::optional<Event> Win32Display::NextEvent(std::optional<Clock::time_point> deadline)
{
    for (;;) {
        PumpMessages();
        if (!m_ready.empty()) {
            Event event = m_ready.front();
            m_ready.pop_front();
            return event;
        }
        DWORD timeout = INFINITE;
        if (deadline) {
            Clock::time_point now = Now();
            if (now >= *deadline)
                return std::nullopt;
            // For example, 1.5 s left gives a wait of 1500 ms. If messages arrive but post no
            // event, the loop rechecks the deadline with the time then left.
            timeout = TimeoutMs(now, *deadline);
        }
        // Wakes for input that arrived before the call too, not only for new input.
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}
