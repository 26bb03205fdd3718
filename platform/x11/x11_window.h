// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_surface.h"

namespace platform {

class X11Window final : public Window {
public:
    X11Window(X11Display& display, const WindowOptions& options);
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    void SetTitle(std::string_view utf8) override;
    void SetIcon(const IconImage& icon) override;

    void SetOuterBounds(const Rect& outer) override;
    Rect OuterBounds() const override;
    Size ClientSize() const override { return m_size; }

    void Show(ShowState state) override;
    void Hide() override;
    void Activate() override;
    void SetInputEnabled(bool enabled) override { m_input_enabled = enabled; }

    void SetAccessibleTree(const AccessibleNode& tree) override;
    void SetBackground(uint32_t rgb) override { m_background = rgb; }
    /// Hands the last tree to the bus the display has joined.
    void ServeAccessibleTree();
    PixelBuffer BackBuffer() override;
    void Present(std::span<const Rect> areas) override;

    // For the event pump.
    ::Window Handle() const { return m_handle; }
    /// The server destroyed the window for another client: nothing is sent for it any more.
    void MarkDestroyed() { m_destroyed = true; }
    bool InputEnabled() const { return m_input_enabled; }
    /// What a configure of the window changed of what the program draws.
    enum class Change {
        Nothing,
        Size,
        // The buffer of a window larger than the screen holds another part of it now.
        BufferedPart,
    };
    /// Takes in the size a configure reports, and reads where the window now is on the screen.
    Change UpdateGeometry(Size size);
    /// Collects a series of exposures, made when the server had done the request numbered
    /// `serial`, and puts back what was last presented there once the last came.
    void Expose(const Rect& area, unsigned long serial, bool last);
    /// The window came up.
    void Mapped();

private:
    Size ClientSizeFor(const Rect& outer) const;
    /// The part of the window its buffer holds: all of it along a side the screen can show
    /// whole, else a screen's length that covers what of it is on the screen.
    Rect BufferedPart() const;
    /// Where no buffer could be had: the area in the background colour, drawn by the server.
    void FillWithBackground(const Rect& area);
    void WriteNormalHints(const Rect& outer, Size client);
    void WriteInitialState(int state);
    void WriteNetWmState();
    void ChangeMaximized(bool maximized);

    X11Display& m_display;
    ::Display* m_connection;
    WindowKind m_kind;
    ::Window m_handle;
    GC m_gc;
    X11Surface m_surface;
    XWMHints m_hints {};
    FrameExtents m_extents {};
    Size m_size {};
    // Where the client area's corner is on the screen, as last read from the server.
    Point m_position {};
    uint32_t m_background { 0 };
    std::optional<Rect> m_exposed;
    // The last present of the whole buffer: its first request and the part of the window it covered.
    struct WholePut {
        unsigned long first_request;
        Rect part;
    };
    std::optional<WholePut> m_whole_put;
    bool m_mapped { false };
    bool m_maximized { false };
    bool m_input_enabled { true };
    bool m_destroyed { false };
    std::optional<AccessibleNode> m_accessible_tree;
};

}
