// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

#include <memory>

// The handle types of <windows.h>, which only the backend's .cpp files include.
struct HWND__;
struct HDC__;
struct HBITMAP__;
struct HICON__;
struct HINSTANCE__;
struct HGDIOBJ__;

namespace platform {

class Win32Accessibility;
class Win32Display;

// A top-level window: its window procedure turns messages into events on the
// display's queue; its back buffer is a top-down 32-bit DIB section, which has
// exactly the layout of PixelBuffer, so presenting is a plain copy.
class Win32Window final : public Window {
public:
    Win32Window(Win32Display& display, const WindowOptions& options);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    /// Registers the window class whose procedure serves every Win32Window.
    static bool RegisterWindowClass(HINSTANCE__* instance, const std::wstring& class_name);

    void SetTitle(std::string_view utf8) override;
    void SetIcon(const IconImage& icon) override;

    void SetOuterBounds(const Rect& outer) override;
    Rect OuterBounds() const override;
    Size ClientSize() const override { return m_size; }

    void Show(ShowState state) override;
    void Hide() override;
    void Activate() override;
    void SetInputEnabled(bool enabled) override;

    void SetAccessibleTree(const AccessibleNode& tree) override;
    PixelBuffer BackBuffer() override;
    void Present(std::span<const Rect> areas) override;

    HWND__* Handle() const { return m_handle; }

    /// The window procedure's work; returns true when the message was answered with `result`.
    bool Answer(unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t& result);

private:
    void Post(Event event);
    void CopyToScreen(HDC__* target, const Rect& area);
    void UpdateSize();
    void Wheel(const ScrollAmount& amount, Point screen);

    Win32Display& m_display;
    WindowKind m_kind;
    HWND__* m_handle { nullptr };
    // The back buffer, selected into its own memory device context.
    HDC__* m_memory_dc { nullptr };
    HBITMAP__* m_bitmap { nullptr };
    HGDIOBJ__* m_previous_bitmap { nullptr };
    uint8_t* m_bits { nullptr };
    Size m_bitmap_size {};
    Size m_size {};
    HICON__* m_big_icon { nullptr };
    HICON__* m_small_icon { nullptr };
    unsigned m_buttons_down { 0 };
    std::unique_ptr<Win32Accessibility> m_accessibility;
};

}
