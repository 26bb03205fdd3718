// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

#include <deque>

// The handle types of <windows.h>, which only the backend's .cpp files include.
struct HWND__;
struct HINSTANCE__;

namespace platform {

class Win32Window;

// The desktop of one Windows session: the program's window class, its hidden
// application window, and the queue of translated events that the window
// procedures fill.
class Win32Display final : public Display {
public:
    /// Registers the window class; `failure` says why when that fails.
    Win32Display(std::string class_name, std::string& failure);
    ~Win32Display() override;
    Win32Display(const Win32Display&) = delete;
    Win32Display& operator=(const Win32Display&) = delete;

    int Dpi() const override { return m_dpi; }
    /// Bits per pixel of the screen.
    int Depth() const { return m_depth; }
    /// How the program was started (STARTUPINFO's show window, which is WinMain's nCmdShow).
    ShowState StartupShowState() const override { return m_startup_show_state; }
    Rect MonitorArea(Point screen_point) const override;

    void SetApplicationTitle(std::string_view utf8) override;
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;

    bool Pending() override;
    std::optional<Event> NextEvent(std::optional<Clock::time_point> deadline) override;
    Clock::time_point Now() const override { return Clock::now(); }
    /// True once an assistive client has asked a window for its objects, or while a screen reader
    /// says it runs: Windows has no cheaper sign that one can be there.
    bool AccessibilityActive() const override { return m_client_seen || m_screen_reader; }
    /// The system's colours (GetSysColor), High Contrast's included.
    SystemPalette Palette() const override { return m_palette; }
    /// The system's message box, owned by the active window.
    bool ShowMessageBox(std::string_view caption, std::string_view text) override;

    // For Win32Window.
    HINSTANCE__* Instance() const { return m_instance; }
    const std::wstring& ClassName() const { return m_class_name; }
    void Post(const Event& event) { m_ready.push_back(event); }
    /// A client asked a window for its accessible objects.
    void NoteAccessibilityClient();
    /// Reads again whether a screen reader says it runs (SPI_GETSCREENREADER).
    void ReadScreenReaderFlag();
    /// Reads the system's colours again, and tells the program when they changed.
    void ReadPalette();

private:
    /// Dispatches every message queued for the thread to the window procedures.
    void PumpMessages();

    HINSTANCE__* m_instance;
    std::wstring m_class_name;
    bool m_registered { false };
    HWND__* m_application_window { nullptr };
    int m_dpi { 96 };
    int m_depth { 32 };
    ShowState m_startup_show_state { ShowState::Normal };
    std::deque<Event> m_ready;
    bool m_client_seen { false };
    bool m_screen_reader { false };
    SystemPalette m_palette {};
};

}
