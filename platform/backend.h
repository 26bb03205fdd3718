// SPDX-License-Identifier: MIT
#pragma once

// The one surface between the component layer and a window system. Each
// backend lives in a folder of its own (x11/ for real use, headless/ for tests)
// and declares its factory there. A backend knows no program: the program
// hands it what it must know, and it reports failures instead of printing them.

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/system_palette.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Clock = std::chrono::steady_clock;

enum class ShowState { Normal, Maximized, Minimized };

enum class WindowKind {
    Main, // an ordinary resizable top-level window
    Dialog, // a fixed-size modal box, transient for its owner
};

class Window;

enum class EventKind {
    KeyDown, // key, modifiers
    KeyUp, // key, modifiers
    ButtonDown, // button, position, modifiers (buttons 4-7 are wheel notches)
    ButtonUp, // button, position, modifiers
    Motion, // position, modifiers
    Scroll, // scroll, position, modifiers: a wheel or touchpad that reports parts of a notch
    BufferLost, // the back buffer was made anew at the same size: all of it must be painted again
    Resize, // size: the new client size
    CloseRequest, // the user asked to close the window
    Destroyed, // another program destroyed the window: it can no longer be shown or drawn on
    FocusIn,
    FocusOut,
    /// An assistive client asks to set a value: node, value. It arrives as the user's own move would.
    AccessibleSetValue,
    /// An assistive client asks to focus a node: node.
    AccessibleFocus,
    /// An assistive client presses a node that can be pressed: node. It arrives as a click would.
    AccessiblePress,
    /// An assistive client can now be there, or no longer can (window is null): see
    /// Display::AccessibilityActive.
    AccessibilityChanged,
    /// The window is now on a screen of another resolution: value, in dpi, which Display::Dpi
    /// gives from now on. A change of the client size follows as a Resize of its own.
    ResolutionChanged,
    /// The system's colours changed (window is null): Display::Palette gives the new ones.
    PaletteChanged,
};

/// How far a scroll went, in wheel notches: positive right and down.
struct ScrollAmount {
    double right { 0 };
    double down { 0 };
};

struct Event {
    EventKind kind {};
    Window* window { nullptr };
    Point position {}; // pointer, in client coordinates
    Size size {}; // client size after a resize
    uint32_t key { 0 };
    uint32_t modifiers { 0 };
    int button { 0 };
    ScrollAmount scroll {};
    uint64_t node { 0 }; // the accessible node a client's request is about
    int value { 0 }; // the value a client asks for; the new resolution
};

// A client-size buffer of 32-bit pixels, 0x00RRGGBB in native byte order
// (cairo's RGB24 layout), and the depth of the screen it is shown on, which
// the picture rules depend on. A window larger than the screen may get a buffer
// of the part the screen can show, its top-left corner; what lies outside it is
// not drawn. Valid until the next Resize event or BackBuffer call. Its pixels
// last until the window's size changes (a Resize) or a BufferLost event says
// they are gone.
struct PixelBuffer {
    uint8_t* data { nullptr };
    int width { 0 };
    int height { 0 };
    int stride { 0 };
    int depth { 24 };
    /// The point of the client area the first pixel stands for: a buffer may hold only the
    /// part of a window larger than the screen that the screen shows.
    Point origin {};
};

// 32-bit ARGB pixels, row by row, no padding.
struct IconImage {
    int width { 0 };
    int height { 0 };
    std::span<const uint32_t> pixels;
};

struct WindowOptions {
    WindowKind kind { WindowKind::Main };
    Window* owner { nullptr }; // a dialog's owner
    Rect outer {}; // requested outer frame position and size
};

class Window {
public:
    virtual ~Window() = default;

    virtual void SetTitle(std::string_view utf8) = 0;
    virtual void SetIcon(const IconImage& icon) = 0;

    /// Requested outer frame position and size, frame and caption included.
    virtual void SetOuterBounds(const Rect& outer) = 0;
    virtual Rect OuterBounds() const = 0;
    /// The drawable area inside the frame.
    virtual Size ClientSize() const = 0;

    virtual void Show(ShowState state) = 0;
    virtual void Hide() = 0;
    /// Gives the window the keyboard focus and raises it.
    virtual void Activate() = 0;
    /// A disabled window still paints but gets no key or mouse events.
    virtual void SetInputEnabled(bool enabled) = 0;

    /// Replaces what assistive clients are shown of the window; the backend tells them what changed.
    virtual void SetAccessibleTree(const AccessibleNode& tree) = 0;

    /// The colour (0xRRGGBB) the window shows where no back buffer could be had for it, memory
    /// having run short; a backend whose buffers cannot fail that way has no use for it.
    virtual void SetBackground(uint32_t /*rgb*/) { }
    virtual PixelBuffer BackBuffer() = 0;
    /// Copies the given parts of the back buffer to the screen, and returns
    /// once the buffer may be drawn on again. From then on the window itself
    /// keeps the screen showing what was presented: an uncovered part is
    /// put back without an event or a paint of the program's.
    virtual void Present(std::span<const Rect> areas) = 0;
};

class Display {
public:
    virtual ~Display() = default;

    virtual int Dpi() const = 0;
    /// How the program was asked to show its main window at start-up.
    virtual ShowState StartupShowState() const = 0;
    /// The work area of the monitor that holds the point.
    virtual Rect MonitorArea(Point screen_point) const = 0;

    /// Names the application's own hidden top-level window.
    virtual void SetApplicationTitle(std::string_view utf8) = 0;
    virtual std::unique_ptr<Window> CreateWindow(const WindowOptions& options) = 0;

    /// True while an event is queued and can be taken without waiting.
    virtual bool Pending() = 0;
    /// The next event, waiting for one until the deadline (forever without one).
    /// Returns nothing when the deadline passes first.
    virtual std::optional<Event> NextEvent(std::optional<Clock::time_point> deadline) = 0;
    virtual Clock::time_point Now() const = 0;

    /// True while an assistive client can be there to read the windows' accessible trees;
    /// a change is announced by an AccessibilityChanged event.
    virtual bool AccessibilityActive() const = 0;

    /// The colours the system gives controls; a change is announced by a PaletteChanged event.
    /// Where the system names none, the light palette.
    virtual SystemPalette Palette() const { return k_light_palette; }

    /// Shows the system's own modal error box, which assistive technology, the system's colours,
    /// sounds and keys already know: captioned, the text (none when empty), the stop icon and OK,
    /// over the active window, the program's windows taking no input meanwhile. Returns once it is
    /// answered; false at once where the system has none or it cannot be shown (the program then
    /// draws its own).
    virtual bool ShowMessageBox(std::string_view /*caption*/, std::string_view /*text*/) { return false; }
};

/// What a backend is told of the program that opens it.
struct ProgramIdentity {
    /// The class its windows are grouped by (X's WM_CLASS, a Windows window class).
    std::string class_name;
    /// Told, in one line, of a window-system fault that the program gets no
    /// event for (a protocol error); may be empty.
    std::function<void(std::string_view)> report_fault;
    /// The colours the program draws its controls in, 0xRRGGBB: on a screen
    /// with a colour map they are reserved so that they come out exactly.
    std::vector<uint32_t> interface_colours;
    /// The name of its desktop entry without ".desktop", by which Wayland compositors
    /// find its icon; the class name when empty.
    std::string app_id {};
};

/// A display, or why none could be opened.
struct OpenedDisplay {
    std::unique_ptr<Display> display;
    std::string failure;
};

}
