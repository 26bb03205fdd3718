/*
 * Draws with cairo straight into a window's pixel buffer. The buffer constructor wraps the
 * buffer's memory in an image surface and creates a context with antialiasing off, clipped to the
 * requested rectangle cut to the buffer. A part's canvas borrows the parent's surface and context:
 * it saves the context's state, sets its own clip and origin, and restores that state when
 * destroyed. Part canvases must therefore end in the reverse order of their creation. Only the
 * buffer canvas destroys the context and the surface.
 */
#include "toolkit/canvas.h"

#include "toolkit/text.h"

#include <cairo.h>

namespace {

// Takes ColorToRGB's 0xRRGGBB apart into cairo's 0 to 1 channels; for example 0x80 gives 128 /
// 255, about 0.502.
void SetSource(cairo_t* cr, TColor color)
{
    uint32_t rgb = ColorToRGB(color);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

}

TCanvas::TCanvas(const platform::PixelBuffer& target, platform::Rect clip, int depth)
    : m_target(target)
    , m_device_clip(clip.Intersected({ 0, 0, target.width, target.height }))
    , m_depth(depth)
    , m_owns_cairo(true)
{
    // RGB24 is 32 bits per pixel with the top byte unused, the 0x00RRGGBB layout of the buffer, so
    // cairo draws in place.
    m_surface = cairo_image_surface_create_for_data(
        target.data, CAIRO_FORMAT_RGB24, target.width, target.height, target.stride);
    m_cr = cairo_create(m_surface);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(m_cr, m_device_clip.x, m_device_clip.y, m_device_clip.width, m_device_clip.height);
    cairo_clip(m_cr);
}

TCanvas::TCanvas(TCanvas& parent, platform::Rect part)
    : m_target(parent.m_target)
    , m_surface(parent.m_surface)
    , m_cr(parent.m_cr)
    , m_origin { parent.m_origin.x + part.x, parent.m_origin.y + part.y }
    , m_device_clip(parent.m_device_clip.Intersected(part.Translated(parent.m_origin.x, parent.m_origin.y)))
    , m_depth(parent.m_depth)
    , m_owns_cairo(false)
{
    // The save comes first so that the destructor's restore brings back the parent's matrix and
    // clip.
    cairo_save(m_cr);
    // The clip below is in buffer pixels, so the parent's translation is dropped first; the reset
    // is safe because the part's clip is already cut to the parent's.
    cairo_identity_matrix(m_cr);
    cairo_reset_clip(m_cr);
    cairo_rectangle(m_cr, m_device_clip.x, m_device_clip.y, m_device_clip.width, m_device_clip.height);
    cairo_clip(m_cr);
    // Translated only after clipping, so drawing uses the part's coordinates while the clip stays
    // in buffer pixels.
    cairo_translate(m_cr, m_origin.x, m_origin.y);
}

TCanvas::~TCanvas()
{
    if (!m_owns_cairo) {
        cairo_restore(m_cr);
        return;
    }
    cairo_destroy(m_cr);
    cairo_surface_flush(m_surface);
    cairo_surface_destroy(m_surface);
}

void TCanvas::FillRect(const platform::Rect& rect, TColor color)
{
    SetSource(m_cr, color);
    cairo_rectangle(m_cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(m_cr);
}

void TCanvas::FrameRect(const platform::Rect& rect, TColor color)
{
    // For a 10 by 4 rectangle at (0, 0), the edges are row 0, row 3, column 0 and column 9.
    if (rect.IsEmpty())
        return;
    FillRect({ rect.x, rect.y, rect.width, 1 }, color);
    FillRect({ rect.x, rect.Bottom() - 1, rect.width, 1 }, color);
    FillRect({ rect.x, rect.y, 1, rect.height }, color);
    FillRect({ rect.Right() - 1, rect.y, 1, rect.height }, color);
}

void TCanvas::DrawFocusRect(const platform::Rect& rect)
{
    SetSource(m_cr, clBlack);
    auto dot = [this](int x, int y) { cairo_rectangle(m_cr, x, y, 1, 1); };
    // Every other pixel from the top-left corner, added to one path and filled once.
    for (int x = rect.x; x < rect.Right(); x += 2) {
        dot(x, rect.y);
        dot(x, rect.Bottom() - 1);
    }
    for (int y = rect.y; y < rect.Bottom(); y += 2) {
        dot(rect.x, y);
        dot(rect.Right() - 1, y);
    }
    cairo_fill(m_cr);
}

void TCanvas::TextOut(platform::Point at, const TFont& font, std::string_view utf8)
{
    cairo_save(m_cr);
    // Text alone is antialiased; the restore turns antialiasing back off.
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    DrawText(m_cr, font, at, utf8);
    cairo_restore(m_cr);
}
