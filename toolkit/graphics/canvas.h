// SPDX-License-Identifier: MIT
#pragma once

// Drawing on a window's back buffer, the only way the toolkit reaches pixels.
// A canvas has an origin (the top-left of what it draws, in buffer pixels) and
// a clip rectangle; a part's canvas is the parent's translated and clipped to
// the part, so controls draw in their own coordinates and never outside themselves.

#include "platform/backend.h"
#include "toolkit/graphics/colors.h"

#include <span>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
class TBitmap;
class TFont;

namespace toolkit {
class TextLine;
}

class TCanvas {
public:
    /// A corner of a polygon; halves put it between pixels.
    struct Vertex {
        double x;
        double y;
    };

    /// A canvas on the whole buffer; it draws nothing until ClipTo.
    explicit TCanvas(const platform::PixelBuffer& target);
    /// The part (in the parent's coordinates) with its own origin, for as long as it lives.
    TCanvas(TCanvas& parent, platform::Rect part);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    /// Starts on another rectangle of the client area: the origin back at the client area's
    /// corner (the buffer's unless it holds only a part), the clip the rectangle. Only on a
    /// canvas with no parts alive.
    void ClipTo(platform::Rect area);
    /// What may be drawn, in this canvas's coordinates.
    platform::Rect ClipRect() const { return m_device_clip.Translated(-m_origin.x, -m_origin.y); }
    /// Bits per pixel of the display the buffer goes to.
    int Depth() const { return m_target.depth; }

    void FillRect(const platform::Rect& rect, TColor color);
    /// A one-pixel outline just inside the rectangle.
    void FrameRect(const platform::Rect& rect, TColor color);
    /// The dotted outline that marks the focused control.
    void DrawFocusRect(const platform::Rect& rect);
    /// Fills the polygon with hard edges and strokes its outline one pixel wide, smoothly.
    void Polygon(std::span<const Vertex> points, TColor fill, TColor outline);
    /// Fills the ellipse inside the box and strokes its outline one pixel wide, both smoothly.
    void Ellipse(const platform::Rect& box, TColor fill, TColor outline);
    /// A smooth line with round ends.
    void Line(platform::Point from, platform::Point to, double width, TColor color);
    void TextOut(platform::Point at, const toolkit::TextLine& line);
    /// Copies the bitmap stretched onto `dest`, without averaging on true-colour
    /// displays and averaging on displays of 8 bits per pixel or fewer.
    void StretchDraw(const platform::Rect& dest, const TBitmap& bitmap);
    /// Copies 32-bit pixels as they are, their top-left corner at `at`.
    void CopyPixels(platform::Point at, const platform::PixelBuffer& pixels);

private:
    void SetSource(TColor color);

    platform::PixelBuffer m_target;
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_cr { nullptr };
    platform::Point m_origin;
    platform::Rect m_device_clip;
    bool m_owns_cairo;
};
