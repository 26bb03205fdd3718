#pragma once

// Drawing on a window's back buffer. A canvas has an origin (the top-left of
// what it draws, in buffer pixels) and a clip rectangle; a part's canvas is the
// parent's translated and clipped to the part, so controls draw in their own
// coordinates and never outside themselves.

#include "platform/backend.h"
#include "toolkit/colors.h"

#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
class TFont;

class TCanvas {
public:
    /// A canvas on a whole buffer, clipped to the given rectangle of it.
    TCanvas(const platform::PixelBuffer& target, platform::Rect clip, int depth);
    /// The part (in the parent's coordinates) with its own origin.
    TCanvas(TCanvas& parent, platform::Rect part);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    cairo_t* Cairo() const { return m_cr; }
    const platform::PixelBuffer& Target() const { return m_target; }
    /// Where this canvas's (0, 0) lies in the buffer.
    platform::Point Origin() const { return m_origin; }
    /// What may be drawn, in buffer pixels.
    platform::Rect DeviceClip() const { return m_device_clip; }
    /// What may be drawn, in this canvas's coordinates.
    platform::Rect ClipRect() const { return m_device_clip.Translated(-m_origin.x, -m_origin.y); }
    /// Bits per pixel of the display the buffer goes to.
    int Depth() const { return m_depth; }

    void FillRect(const platform::Rect& rect, TColor color);
    /// A one-pixel outline just inside the rectangle.
    void FrameRect(const platform::Rect& rect, TColor color);
    /// The dotted outline that marks the focused control.
    void DrawFocusRect(const platform::Rect& rect);
    void TextOut(platform::Point at, const TFont& font, std::string_view utf8);

private:
    platform::PixelBuffer m_target;
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_cr { nullptr };
    platform::Point m_origin;
    platform::Rect m_device_clip;
    int m_depth;
    bool m_owns_cairo;
};
