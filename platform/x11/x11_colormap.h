// SPDX-License-Identifier: MIT
#pragma once

#include "platform/x11/x11_pixel_format.h"
#include "platform/x11/x11_xlib.h"

#include <span>
#include <vector>

namespace platform {

// The colours the program takes from a screen's default colour map: the
// interface's own colours exactly, then as large a colour cube (or grey ramp)
// as the map has room for. Nothing here fails: a full map leaves the nearest
// colours it holds. The colours go back to the map with this object.
class X11Colormap {
public:
    X11Colormap(::Display* connection, int screen, std::span<const uint32_t> exact_colours);
    ~X11Colormap();
    X11Colormap(const X11Colormap&) = delete;
    X11Colormap& operator=(const X11Colormap&) = delete;

    const X11PixelFormat::Palette& Palette() const { return m_palette; }

private:
    bool Allocate(uint32_t rgb, uint32_t& cell);
    void AllocateCube(int cells_free);
    void AllocateRamp(int cells_free);
    /// Every colour or none: on success the palette is these cells at `levels`.
    bool AllocateAll(std::vector<XColor>& colours, int levels);
    void ReadAllCells();

    ::Display* m_connection;
    ::Colormap m_map;
    int m_map_size;
    std::vector<unsigned long> m_allocated;
    X11PixelFormat::Palette m_palette;
};

}
