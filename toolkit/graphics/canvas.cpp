// SPDX-License-Identifier: MIT
#include "toolkit/graphics/canvas.h"

#include "toolkit/graphics/stretch.h"
#include "toolkit/graphics/text.h"

#include <cairo.h>

#include <cstring>
#include <numbers>

TCanvas::TCanvas(const platform::PixelBuffer& target)
    : m_target(target)
    , m_owns_cairo(true)
{
    // Cairo draws straight into the caller's pixels, 32 bits each with the top byte unused; the
    // context and surface belong to this canvas.
    m_surface = cairo_image_surface_create_for_data(
        target.data, CAIRO_FORMAT_RGB24, target.width, target.height, target.stride);
    m_cr = cairo_create(m_surface);
    // Hard edges are the default; methods that want smooth edges switch them on between a save and
    // a restore.
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    // This save is the base every ClipTo restores to. ClipTo({}) leaves an empty clip, so nothing
    // is drawn before the first real ClipTo.
    cairo_save(m_cr);
    ClipTo({});
}

TCanvas::TCanvas(TCanvas& parent, platform::Rect part)
    : m_target(parent.m_target)
    , m_surface(parent.m_surface)
    , m_cr(parent.m_cr)
    , m_origin { parent.m_origin.x + part.x, parent.m_origin.y + part.y }
    , m_device_clip(parent.m_device_clip.Intersected(part.Translated(parent.m_origin.x, parent.m_origin.y)))
    , m_owns_cairo(false)
{
    // Transform and clip are rebuilt in device pixels, since the parent's clip is already folded
    // into m_device_clip. The destructor's restore brings back the parent's state, so parts must
    // end in reverse order of creation.
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_reset_clip(m_cr);
    cairo_rectangle(m_cr, m_device_clip.x, m_device_clip.y, m_device_clip.width, m_device_clip.height);
    cairo_clip(m_cr);
    cairo_translate(m_cr, m_origin.x, m_origin.y);
}

TCanvas::~TCanvas()
{
    cairo_restore(m_cr);
    if (!m_owns_cairo)
        return;
    cairo_destroy(m_cr);
    // Flushed so pending drawing reaches the caller's pixels before the surface goes.
    cairo_surface_flush(m_surface);
    cairo_surface_destroy(m_surface);
}

void TCanvas::ClipTo(platform::Rect area)
{
    // Restore then save drops any clip and translation set since the constructor's save.
    cairo_restore(m_cr);
    cairo_save(m_cr);
    // The buffer may hold only part of the client area, starting at target.origin. Origin (100,
    // 50) and area {120, 60, 10, 10} give device clip {20, 10, 10, 10}, cut to the buffer.
    m_origin = { -m_target.origin.x, -m_target.origin.y };
    m_device_clip
        = area.Translated(m_origin.x, m_origin.y).Intersected({ 0, 0, m_target.width, m_target.height });
    cairo_rectangle(m_cr, m_device_clip.x, m_device_clip.y, m_device_clip.width, m_device_clip.height);
    cairo_clip(m_cr);
    cairo_translate(m_cr, m_origin.x, m_origin.y);
}

void TCanvas::SetSource(TColor color)
{
    uint32_t rgb = toolkit::ColorToRGB(color);
    // A channel of 0x80 gives 128/255, about 0.502.
    cairo_set_source_rgb(
        m_cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void TCanvas::FillRect(const platform::Rect& rect, TColor color)
{
    SetSource(color);
    cairo_rectangle(m_cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(m_cr);
}

void TCanvas::FrameRect(const platform::Rect& rect, TColor color)
{
    if (rect.IsEmpty())
        return;
    // Four one-pixel strips along the edges; a 1x1 rectangle gives the same pixel four times.
    FillRect({ rect.x, rect.y, rect.width, 1 }, color);
    FillRect({ rect.x, rect.Bottom() - 1, rect.width, 1 }, color);
    FillRect({ rect.x, rect.y, 1, rect.height }, color);
    FillRect({ rect.Right() - 1, rect.y, 1, rect.height }, color);
}

void TCanvas::DrawFocusRect(const platform::Rect& rect)
{
    SetSource(clBlack);
    auto dot = [this](int x, int y) { cairo_rectangle(m_cr, x, y, 1, 1); };
    // Every second pixel from the corner, so width 5 gives dots at x, x+2 and x+4; all dots are
    // filled by one cairo_fill.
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

void TCanvas::Polygon(std::span<const Vertex> points, TColor fill, TColor outline)
{
    if (points.empty())
        return;
    // On an empty path the first line_to acts as a move_to.
    for (const Vertex& p : points)
        cairo_line_to(m_cr, p.x, p.y);
    cairo_close_path(m_cr);
    SetSource(fill);
    // Keeps the path for the stroke below; the fill uses the canvas's hard-edged default.
    cairo_fill_preserve(m_cr);
    // The outline runs through pixel centres, so it is one pixel wide and sharp.
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(m_cr, 1);
    cairo_translate(m_cr, 0.5, 0.5);
    SetSource(outline);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
}

void TCanvas::Ellipse(const platform::Rect& box, TColor fill, TColor outline)
{
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_translate(m_cr, box.x + box.width / 2.0, box.y + box.height / 2.0);
    cairo_scale(m_cr, box.width / 2.0, box.height / 2.0);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    // The restore undoes the scale but keeps the circle path, so the stroke below is one pixel
    // wide rather than scaled with the radii. Box {0, 0, 20, 10} gives centre (10, 5) and radii 10
    // and 5.
    cairo_restore(m_cr);
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    SetSource(fill);
    cairo_fill_preserve(m_cr);
    SetSource(outline);
    cairo_set_line_width(m_cr, 1);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
}

void TCanvas::Line(platform::Point from, platform::Point to, double width, TColor color)
{
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    SetSource(color);
    cairo_set_line_width(m_cr, width);
    // Round caps reach half the width past each end.
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(m_cr, from.x, from.y);
    cairo_line_to(m_cr, to.x, to.y);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
}

void TCanvas::TextOut(platform::Point at, const toolkit::TextLine& line)
{
    cairo_save(m_cr);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
    toolkit::DrawTextLine(m_cr, line, at);
    cairo_restore(m_cr);
}

void TCanvas::CopyPixels(platform::Point at, const platform::PixelBuffer& pixels)
{
    // In buffer pixels. At (5, 5) with origin (10, 0) and a 4x4 source, from is {15, 5, 4, 4}. A
    // clip ending at x 17 leaves area {15, 5, 2, 4}, and each row copies 8 bytes from the source's
    // first column.
    platform::Rect from { at.x + m_origin.x, at.y + m_origin.y, pixels.width, pixels.height };
    platform::Rect area = from.Intersected(m_device_clip);
    if (area.IsEmpty())
        return;
    // Pending cairo drawing reaches memory before rows are overwritten; marking the area dirty
    // afterwards tells cairo its pixels changed.
    cairo_surface_flush(m_surface);
    for (int y = area.y; y < area.Bottom(); ++y) {
        const uint8_t* in
            = pixels.data + ptrdiff_t(y - from.y) * pixels.stride + ptrdiff_t(area.x - from.x) * 4;
        std::memcpy(m_target.data + ptrdiff_t(y) * m_target.stride + ptrdiff_t(area.x) * 4, in,
            size_t(area.width) * 4);
    }
    cairo_surface_mark_dirty_rectangle(m_surface, area.x, area.y, area.width, area.height);
}

void TCanvas::StretchDraw(const platform::Rect& dest, const TBitmap& bitmap)
{
    if (dest.IsEmpty())
        return;
    platform::Rect in_buffer = dest.Translated(m_origin.x, m_origin.y);
    // Depth picks the mode; averaging writes the buffer outside cairo, so it is bracketed by a
    // flush and mark_dirty.
    switch (toolkit::StretchModeForDepth(m_target.depth)) {
    case toolkit::StretchMode::Nearest:
        toolkit::StretchNearest(bitmap, m_target, in_buffer, m_device_clip);
        break;
    case toolkit::StretchMode::Averaging:
        cairo_surface_flush(m_surface);
        toolkit::StretchAveraging(bitmap, m_target, in_buffer, m_device_clip);
        cairo_surface_mark_dirty(m_surface);
        break;
    }
}
