// SPDX-License-Identifier: MIT
#pragma once

// The arrow the pointer shows over the program's windows. A Wayland surface
// has no cursor until its client sets one at each pointer enter; without it
// the compositor leaves whatever the pointer showed last. The image comes from
// the cursor theme ($XCURSOR_THEME, $XCURSOR_SIZE), or libwayland-cursor's
// built-in one where no theme is installed, at the scale of the window entered.

#include <cstdint>

struct wl_compositor;
struct wl_shm;
struct wl_pointer;
struct wl_surface;
struct wl_cursor_theme;

namespace platform {

class WaylandCursor {
public:
    WaylandCursor(wl_compositor* compositor, wl_shm* shm);
    ~WaylandCursor();
    WaylandCursor(const WaylandCursor&) = delete;
    WaylandCursor& operator=(const WaylandCursor&) = delete;

    /// Shows the arrow for the pointer's enter of the given serial, drawn for the scale.
    void Show(wl_pointer* pointer, uint32_t serial, int scale);

    /// The buffer scale an image of the size can be shown at for the scale wanted:
    /// the largest not above it that divides both sides, as the protocol requires.
    static int BufferScale(int width, int height, int wanted);

private:
    /// The theme at the scale, loaded when the scale is new; false without one.
    bool LoadTheme(int scale);

    wl_shm* m_shm;
    wl_surface* m_surface;
    wl_cursor_theme* m_theme { nullptr };
    int m_theme_scale { 0 };
};

}
