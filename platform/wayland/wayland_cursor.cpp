// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_cursor.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

    // The size cursor themes are drawn for at scale 1 when the session names none.
    constexpr int k_default_size = 24;
    // Larger than any theme draws; a number beyond it in the environment is a mistake.
    constexpr int k_largest_size = 256;

    // Any value that is not wholly a decimal number in 1 to 256 falls back to 24: "32" gives 32,
    // while "32px", "0" and "-5" give 24.
    int ThemeSize()
    {
        const char* text = std::getenv("XCURSOR_SIZE");
        if (!text || !*text)
            return k_default_size;
        char* end = nullptr;
        long size = std::strtol(text, &end, 10);
        // The *end test rejects trailing text that strtol stopped at.
        return *end == '\0' && size > 0 && size <= k_largest_size ? int(size) : k_default_size;
    }

}

// The one surface is reused for each pointer enter; the theme is loaded later, by Show, at the
// scale of the window entered.
WaylandCursor::WaylandCursor(wl_compositor* compositor, wl_shm* shm)
    : m_shm(shm)
    , m_surface(wl_compositor_create_surface(compositor))
{
}

WaylandCursor::~WaylandCursor()
{
    if (m_theme)
        wl_cursor_theme_destroy(m_theme);
    wl_surface_destroy(m_surface);
}

int WaylandCursor::BufferScale(int width, int height, int wanted)
{
    // A wanted scale below 1 counts as 1, and the loop stops at 1, which divides every size. For a
    // 24 by 24 image wanted at 5, 5 fails (24 % 5 is 4) and 4 is taken.
    int scale = wanted < 1 ? 1 : wanted;
    while (scale > 1 && (width % scale != 0 || height % scale != 0))
        --scale;
    return scale;
}

bool WaylandCursor::LoadTheme(int scale)
{
    // The theme is reloaded only when the scale changes; its images are drawn at the theme size
    // times the scale, so size 24 at scale 2 loads 48-pixel images.
    if (m_theme && m_theme_scale == scale)
        return true;
    if (m_theme)
        wl_cursor_theme_destroy(m_theme);
    // A null theme name, when XCURSOR_THEME is unset, asks libwayland-cursor for its default
    // theme.
    m_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), ThemeSize() * scale, m_shm);
    // The scale is recorded even when the load fails, but the null theme makes the next call try
    // again.
    m_theme_scale = scale;
    return m_theme != nullptr;
}

void WaylandCursor::Show(wl_pointer* pointer, uint32_t serial, int scale)
{
    if (!LoadTheme(scale < 1 ? 1 : scale))
        return;
    // Themes that name the arrow "default" rather than "left_ptr" are tried second.
    wl_cursor* cursor = wl_cursor_theme_get_cursor(m_theme, "left_ptr");
    if (!cursor)
        cursor = wl_cursor_theme_get_cursor(m_theme, "default");
    if (!cursor || cursor->image_count == 0)
        return;
    // Only the first frame of an animated cursor is shown.
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    // The buffer scale can fall below the theme's when a side is no multiple of it; the damage and
    // hot spot then follow that smaller scale.
    int buffer_scale = BufferScale(int(image->width), int(image->height), m_theme_scale);
    wl_surface_set_buffer_scale(m_surface, buffer_scale);
    wl_surface_attach(m_surface, buffer, 0, 0);
    wl_surface_damage(m_surface, 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(m_surface);
    // The hot spot is in the cursor surface's own (logical) coordinates.
    wl_pointer_set_cursor(pointer, serial, m_surface, int32_t(image->hotspot_x) / buffer_scale,
        int32_t(image->hotspot_y) / buffer_scale);
}

}
