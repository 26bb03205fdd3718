// SPDX-License-Identifier: MIT
#include "platform/win32/win32_window.h"

#include "platform/keys.h"
#include "platform/win32/win32_accessibility.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_wheel.h"

#include <algorithm>
#include <vector>

#include <windows.h>
#include <windowsx.h>

namespace platform {

namespace {

    // X keysyms, which platform/keys.h speaks, for the virtual keys the program can tell apart.
    uint32_t KeysymOf(WPARAM virtual_key, LPARAM flags)
    {
        // Bit 24 of a key message's lParam is the extended-key flag. It tells the keypad Enter and
        // the right Ctrl and Alt apart from their main-block twins.
        bool extended = (flags >> 24) & 1;
        if (virtual_key >= 'A' && virtual_key <= 'Z') {
            // GetKeyState gives the state as of the message being handled. Its high bit, a
            // negative value, means held; the low bit of Caps Lock means toggled on. Shift and
            // Caps Lock cancel each other, so both together give lower case.
            bool shifted = (GetKeyState(VK_SHIFT) < 0) != (GetKeyState(VK_CAPITAL) & 1);
            // Virtual keys for letters are the upper-case ASCII codes. With neither modifier, 'A'
            // (65) becomes 65 - 65 + 97 = 97, which is 'a'.
            return uint32_t(shifted ? virtual_key : virtual_key - 'A' + 'a');
        }
        // Digits pass through as their ASCII codes whatever the modifiers; the modifiers travel
        // separately in the event.
        if (virtual_key >= '0' && virtual_key <= '9')
            return uint32_t(virtual_key);
        // The function keys run in one contiguous block on both sides, so VK_F3 gives 0xffbe + 2 =
        // 0xffc0.
        if (virtual_key >= VK_F1 && virtual_key <= VK_F24)
            return uint32_t(0xffbe + (virtual_key - VK_F1));
        // VK_NUMPAD7 gives 0xffb0 + 7 = 0xffb7. These virtual keys arrive only with Num Lock on.
        if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9)
            return uint32_t(0xffb0 + (virtual_key - VK_NUMPAD0));
        switch (virtual_key) {
        case VK_SPACE:
            return Key::Space;
        case VK_TAB:
            return Key::Tab;
        case VK_RETURN:
            return extended ? Key::KeypadEnter : Key::Return;
        case VK_ESCAPE:
            return Key::Escape;
        case VK_BACK:
            return 0xff08;
        case VK_DELETE:
            return 0xffff;
        case VK_INSERT:
            return 0xff63;
        // With Num Lock off the keypad sends these too, as the main block does.
        case VK_HOME:
            return Key::Home;
        case VK_END:
            return Key::End;
        case VK_LEFT:
            return Key::Left;
        case VK_UP:
            return Key::Up;
        case VK_RIGHT:
            return Key::Right;
        case VK_DOWN:
            return Key::Down;
        case VK_PRIOR:
            return Key::PageUp;
        case VK_NEXT:
            return Key::PageDown;
        case VK_SHIFT:
            return 0xffe1;
        case VK_CONTROL:
            return extended ? 0xffe4 : 0xffe3;
        case VK_MENU:
            return extended ? 0xffea : 0xffe9;
        // Zero marks a key with no keysym, and Answer posts no event for it.
        default:
            return 0;
        }
    }

    // X's state bits: the modifiers of platform/keys.h, then the buttons from bit 8 on.
    uint32_t Modifiers()
    {
        // Built from GetKeyState, which reflects input as of the message being handled, so the
        // flags match the event they go with. Shift held with the left button gives
        // Modifier::Shift | 0x100.
        uint32_t modifiers = 0;
        if (GetKeyState(VK_SHIFT) < 0)
            modifiers |= Modifier::Shift;
        if (GetKeyState(VK_CONTROL) < 0)
            modifiers |= Modifier::Control;
        if (GetKeyState(VK_MENU) < 0)
            modifiers |= Modifier::Alt;
        // Buttons 1, 2 and 3, the numbers Answer posts for left, middle and right, take bits 8, 9
        // and 10.
        if (GetKeyState(VK_LBUTTON) < 0)
            modifiers |= 1u << 8;
        if (GetKeyState(VK_MBUTTON) < 0)
            modifiers |= 1u << 9;
        if (GetKeyState(VK_RBUTTON) < 0)
            modifiers |= 1u << 10;
        return modifiers;
    }

    Point ClientPoint(LPARAM lparam)
    {
        // GET_X_LPARAM and GET_Y_LPARAM keep the sign, so a captured drag left of or above the
        // client area gives negative coordinates.
        return { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    }

    Win32Window* WindowOf(HWND handle)
    {
        // This is null until WM_NCCREATE stores the pointer, and null again once the destructor
        // clears it.
        return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    }

    LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
    {
        // The constructor passes its this as the creation parameter. Storing it here lets the
        // messages that follow, still inside CreateWindowExW, reach the object; messages sent
        // before WM_NCCREATE find no pointer and go straight to DefWindowProcW.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        if (Win32Window* window = WindowOf(handle)) {
            intptr_t result = 0;
            // Answer returns false for messages it leaves to the system or only observes, so those
            // still reach DefWindowProcW.
            if (window->Answer(message, wparam, lparam, result))
                return LRESULT(result);
        }
        return DefWindowProcW(handle, message, wparam, lparam);
    }

    constexpr DWORD k_main_style = WS_OVERLAPPEDWINDOW;
    // A box to answer: a caption with a close button around a fixed size.
    constexpr DWORD k_dialog_style = WS_POPUP | WS_CAPTION | WS_SYSMENU;

}

// Returns false when RegisterClassExW fails, for instance for a class name already registered.
bool Win32Window::RegisterWindowClass(HINSTANCE__* instance, const std::wstring& class_name)
{
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    // No CS_HREDRAW/CS_VREDRAW: the program repaints what a resize uncovers.
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The executable's own icon until the program sets one; no background brush: everything is painted.
    window_class.hIcon = LoadIconW(instance, L"MAINICON");
    window_class.lpszClassName = class_name.c_str();
    return RegisterClassExW(&window_class) != 0;
}

Win32Window::Win32Window(Win32Display& display, const WindowOptions& options)
    : m_display(display)
    , m_kind(options.kind)
{
    const Rect& outer = options.outer;
    HWND owner = nullptr;
    DWORD style = k_main_style;
    DWORD extended_style = WS_EX_APPWINDOW;
    // Only dialogs get an owner. Windows keeps an owned window above its owner and hides it while
    // the owner is minimized.
    if (m_kind == WindowKind::Dialog) {
        style = k_dialog_style;
        extended_style = WS_EX_DLGMODALFRAME;
        if (auto* owning = static_cast<Win32Window*>(options.owner))
            owner = owning->Handle();
    }
    // Width and height are clamped to at least 1. this travels through lpCreateParams to
    // Procedure, which stores it at WM_NCCREATE.
    m_handle = CreateWindowExW(extended_style, m_display.ClassName().c_str(), L"", style, outer.x, outer.y,
        std::max(outer.width, 1), std::max(outer.height, 1), owner, nullptr, m_display.Instance(), this);
    // Any WM_SIZE sent during creation found m_handle still null and was skipped, so the client
    // size is read here.
    UpdateSize();
    // Made once the handle exists, because it needs the handle. Until then WM_GETOBJECT goes to
    // the system, since Answer checks m_accessibility for null.
    m_accessibility = std::make_unique<Win32Accessibility>(
        m_handle, [this](const Event& event) { Post(event); },
        [this] { m_display.NoteAccessibilityClient(); });
}

Win32Window::~Win32Window()
{
    // Its objects are cut from clients while the window still exists.
    m_accessibility.reset();
    if (m_handle) {
        // Clearing the pointer first sends the messages DestroyWindow delivers, such as
        // WM_KILLFOCUS, to DefWindowProcW instead of this object being torn down.
        SetWindowLongPtrW(m_handle, GWLP_USERDATA, 0);
        DestroyWindow(m_handle);
    }
    if (m_memory_dc) {
        // The DC's original bitmap goes back in first, because a bitmap still selected into a DC
        // cannot be deleted.
        SelectObject(m_memory_dc, m_previous_bitmap);
        DeleteDC(m_memory_dc);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
    // The icons are held here and destroyed by the window, since WM_SETICON does not take
    // ownership of them.
    if (m_big_icon)
        DestroyIcon(m_big_icon);
    if (m_small_icon)
        DestroyIcon(m_small_icon);
}

void Win32Window::SetTitle(std::string_view utf8)
{
    SetWindowTextW(m_handle, Utf16FromUtf8(utf8).c_str());
}

void Win32Window::SetIcon(const IconImage& icon)
{
    // With fewer pixels than width × height the copy below would run past the vector. Such an icon
    // is ignored and the current one kept.
    if (icon.width <= 0 || icon.height <= 0 || icon.pixels.size() < size_t(icon.width) * size_t(icon.height))
        return;
    // A 32-bit top-down DIB with alpha (straight ARGB, as Windows takes it) and an all-clear mask.
    BITMAPV5HEADER header {};
    header.bV5Size = sizeof header;
    header.bV5Width = icon.width;
    header.bV5Height = -icon.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    // The screen DC only serves as the reference for CreateDIBSection and is released at once.
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP color
        = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color)
        return;
    std::copy(
        icon.pixels.begin(), icon.pixels.begin() + icon.width * icon.height, static_cast<uint32_t*>(bits));
    // Monochrome bitmap rows are padded to 16 bits. A width of 20 gives (20 + 15) / 16 * 2 = 4
    // bytes a row, times the height.
    std::vector<uint8_t> mask_bits(size_t((icon.width + 15) / 16 * 2) * size_t(icon.height), 0);
    HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, mask_bits.data());
    ICONINFO info {};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON made = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are freed here whether or not it succeeded.
    DeleteObject(color);
    DeleteObject(mask);
    if (!made)
        return;
    // The same picture for the caption and for the task switcher; Windows scales it.
    HICON small_icon = CopyIcon(made);
    SendMessageW(m_handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
    SendMessageW(m_handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
    // The old icons are destroyed only after the window holds the new ones, so it never refers to
    // a freed icon.
    if (m_big_icon)
        DestroyIcon(m_big_icon);
    if (m_small_icon)
        DestroyIcon(m_small_icon);
    m_big_icon = made;
    m_small_icon = small_icon;
}

void Win32Window::SetOuterBounds(const Rect& outer)
{
    SetWindowPos(m_handle, nullptr, outer.x, outer.y, std::max(outer.width, 1), std::max(outer.height, 1),
        SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateSize();
}

Rect Win32Window::OuterBounds() const
{
    RECT r {};
    GetWindowRect(m_handle, &r);
    // These are screen coordinates of the whole window, frame and caption included, unlike the
    // client size that m_size holds.
    return { int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top) };
}

void Win32Window::Show(ShowState state)
{
    int command = SW_SHOWNORMAL;
    if (state == ShowState::Maximized)
        command = SW_SHOWMAXIMIZED;
    else if (state == ShowState::Minimized)
        command = SW_SHOWMINIMIZED;
    ShowWindow(m_handle, command);
    // Showing maximized, or showing from hidden, can change the client size, so it is read again.
    UpdateSize();
}

void Win32Window::Hide()
{
    ShowWindow(m_handle, SW_HIDE);
}

void Win32Window::Activate()
{
    // The three calls raise the window, make it active among this thread's windows and give it
    // keyboard focus. The focus change posts FocusIn through WM_SETFOCUS.
    SetForegroundWindow(m_handle);
    SetActiveWindow(m_handle);
    SetFocus(m_handle);
}

void Win32Window::SetAccessibleTree(const AccessibleNode& tree)
{
    m_accessibility->SetTree(tree);
}

void Win32Window::SetInputEnabled(bool enabled)
{
    // With FALSE, mouse and keyboard input stop reaching the window until it is enabled again.
    EnableWindow(m_handle, enabled ? TRUE : FALSE);
}

PixelBuffer Win32Window::BackBuffer()
{
    // A minimized or zero-sized client still gets a 1×1 bitmap, so a successful call never returns
    // an empty buffer.
    Size size { std::max(m_size.width, 1), std::max(m_size.height, 1) };
    // The DIB is kept across calls and replaced only when the client size changes. The old
    // contents are not carried over to the new bitmap.
    if (!m_bitmap || size != m_bitmap_size) {
        if (!m_memory_dc)
            m_memory_dc = CreateCompatibleDC(nullptr);
        // Top-down (a negative height), 32 bits, BI_RGB: row 0 first, 0x00RRGGBB words, cairo's RGB24.
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.width;
        info.bmiHeader.biHeight = -size.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(m_memory_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // On failure the caller gets an empty buffer, and the previous bitmap, if any, stays
        // selected and in use.
        if (!bitmap)
            return {};
        HGDIOBJ previous = SelectObject(m_memory_dc, bitmap);
        // On the first allocation the DC's own default bitmap is saved for the destructor to
        // restore. Later, the replaced DIB is simply deleted.
        if (m_bitmap)
            DeleteObject(m_bitmap);
        else
            m_previous_bitmap = static_cast<HGDIOBJ__*>(previous);
        m_bitmap = bitmap;
        m_bits = static_cast<uint8_t*>(bits);
        m_bitmap_size = size;
    }
    // Drawing on the bits directly: GDI must have finished with them.
    GdiFlush();
    // Each row is width × 4 bytes, so an 800-pixel-wide client gives a stride of 3200.
    return { m_bits, m_bitmap_size.width, m_bitmap_size.height, m_bitmap_size.width * 4, m_display.Depth() };
}

void Win32Window::CopyToScreen(HDC__* target, const Rect& area)
{
    // Clipping to the bitmap keeps BitBlt from reading outside it. This matters when an area, or a
    // paint rectangle after a resize, reaches past the last buffer.
    Rect visible = area.Intersected({ 0, 0, m_bitmap_size.width, m_bitmap_size.height });
    if (visible.IsEmpty())
        return;
    BitBlt(target, visible.x, visible.y, visible.width, visible.height, m_memory_dc, visible.x, visible.y,
        SRCCOPY);
}

void Win32Window::Present(std::span<const Rect> areas)
{
    // Nothing is shown before BackBuffer has made a bitmap.
    if (!m_bitmap)
        return;
    HDC target = GetDC(m_handle);
    for (const Rect& area : areas)
        CopyToScreen(target, area);
    ReleaseDC(m_handle, target);
    // Flushes the batched BitBlt calls so the frame reaches the screen now rather than at GDI's
    // next flush.
    GdiFlush();
}

void Win32Window::UpdateSize()
{
    // While CreateWindowExW runs, m_handle is not yet set, so sizes reported then are skipped.
    if (!m_handle)
        return;
    RECT client {};
    GetClientRect(m_handle, &client);
    m_size = { int(client.right - client.left), int(client.bottom - client.top) };
}

void Win32Window::Post(Event event)
{
    // What CreateWindowExW sends before it returns comes before the program knows the window.
    if (!m_handle)
        return;
    event.window = this;
    m_display.Post(event);
}

void Win32Window::Wheel(const ScrollAmount& amount, Point screen)
{
    // Unlike the other mouse messages, a wheel's carries the pointer in screen coordinates.
    POINT at { screen.x, screen.y };
    // ScreenToClient turns the position into client coordinates like those of the other pointer
    // events; they are negative when the pointer is left of or above the client area.
    ScreenToClient(m_handle, &at);
    Post({ .kind = EventKind::Scroll,
        .position = { at.x, at.y },
        .modifiers = Modifiers(),
        .scroll = amount });
}

bool Win32Window::Answer(unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t& result)
{
    // Buttons are tracked as a mask by number. Capture is taken on the first press and released
    // only when the last button comes up: pressing left then right and releasing left keeps the
    // capture.
    auto button_event = [&](EventKind kind, int button) {
        if (kind == EventKind::ButtonDown) {
            // The window keeps the mouse while a button is down, also outside it.
            if (m_buttons_down == 0)
                SetCapture(m_handle);
            m_buttons_down |= 1u << button;
        } else {
            m_buttons_down &= ~(1u << button);
            // GetCapture is checked because capture may already have moved to another window.
            if (m_buttons_down == 0 && GetCapture() == m_handle)
                ReleaseCapture();
        }
        Post({ .kind = kind, .position = ClientPoint(lparam), .modifiers = Modifiers(), .button = button });
        result = 0;
        return true;
    };
    switch (message) {
    case WM_CLOSE:
        Post({ .kind = EventKind::CloseRequest });
        result = 0;
        return true;
    case WM_ERASEBKGND:
        // Claiming the background as erased keeps Windows from filling it before WM_PAINT, which
        // would flicker.
        result = 1;
        return true;
    case WM_PAINT: {
        // What the system lost of the window is put back from the back buffer, as last
        // presented: nothing for the program to do.
        PAINTSTRUCT paint;
        HDC target = BeginPaint(m_handle, &paint);
        const RECT& r = paint.rcPaint;
        // Before the first BackBuffer there is nothing to copy. BeginPaint and EndPaint still
        // validate the region, so WM_PAINT is not sent again for it.
        if (m_bitmap)
            CopyToScreen(target, { int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top) });
        EndPaint(m_handle, &paint);
        result = 0;
        return true;
    }
    case WM_SIZE: {
        // A minimized window reports a 0×0 client. Leaving the message to DefWindowProcW keeps
        // m_size, and so the buffer, at the last real size.
        if (wparam == SIZE_MINIMIZED)
            return false;
        Size before = m_size;
        UpdateSize();
        // Resize is posted only on a real change, so a restore to the same size sends nothing.
        if (m_size != before)
            Post({ .kind = EventKind::Resize, .size = m_size });
        result = 0;
        return true;
    }
    case WM_SETFOCUS:
        // Focus messages are posted and still passed on, so the system's own focus handling runs.
        Post({ .kind = EventKind::FocusIn });
        return false;
    case WM_KILLFOCUS:
        Post({ .kind = EventKind::FocusOut });
        return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // Keys that KeysymOf maps to zero post nothing, yet they follow the same return rule
        // below.
        if (uint32_t key = KeysymOf(wparam, lparam))
            Post({ .kind = down ? EventKind::KeyDown : EventKind::KeyUp,
                .key = key,
                .modifiers = Modifiers() });
        // The system keys keep their meaning (Alt+F4 closes, Alt+Space opens the window menu).
        return message == WM_KEYDOWN || message == WM_KEYUP;
    }
    // With CS_DBLCLKS, a second quick press arrives as a DBLCLK message instead of a DOWN, so both
    // post the same ButtonDown.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return button_event(EventKind::ButtonDown, 1);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return button_event(EventKind::ButtonDown, 2);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        return button_event(EventKind::ButtonDown, 3);
    case WM_LBUTTONUP:
        return button_event(EventKind::ButtonUp, 1);
    case WM_MBUTTONUP:
        return button_event(EventKind::ButtonUp, 2);
    case WM_RBUTTONUP:
        return button_event(EventKind::ButtonUp, 3);
    case WM_CAPTURECHANGED:
        // When capture is lost to another window or the system, the up messages will not come
        // here. The mask is cleared so the next press takes capture again.
        m_buttons_down = 0;
        return false;
    case WM_MOUSEMOVE:
        Post({ .kind = EventKind::Motion, .position = ClientPoint(lparam), .modifiers = Modifiers() });
        result = 0;
        return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // A zero delta posts nothing, but the message is still marked handled.
        if (std::optional<ScrollAmount> amount = WheelScroll(message, wparam))
            Wheel(*amount, { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) });
        result = 0;
        return true;
    case WM_GETOBJECT:
        // m_accessibility is null while CreateWindowExW runs; the message then falls through to
        // the default procedure.
        return m_accessibility && m_accessibility->AnswerGetObject(wparam, lparam, result);
    case WM_SETTINGCHANGE:
        // The flag is read again only when the screen reader setting is what changed, while the
        // palette is reread for any setting change.
        if (wparam == SPI_SETSCREENREADER)
            m_display.ReadScreenReaderFlag();
        // High Contrast turned on or off changes the system's colours too.
        m_display.ReadPalette();
        // Returning false lets DefWindowProcW see the setting change too.
        return false;
    case WM_SYSCOLORCHANGE:
        m_display.ReadPalette();
        return false;
    default:
        return false;
    }
}

}
