// SPDX-License-Identifier: MIT
#include "platform/x11/x11_colormap.h"

#include <algorithm>

namespace platform {

namespace {

    // Spreads `levels` steps evenly over 0..65535 with both ends included: with 6 levels, level 3
    // gives 3 * 65535 / 5 = 39321. Needs levels >= 2; every level list its callers use starts
    // there or higher.
    uint16_t Channel(int level, int levels)
    {
        return uint16_t(level * 65535 / (levels - 1));
    }

    // Flags stay zero here; AllocateAll sets them before each allocation.
    XColor Colour(uint16_t red, uint16_t green, uint16_t blue)
    {
        XColor colour {};
        colour.red = red;
        colour.green = green;
        colour.blue = blue;
        return colour;
    }

}

// The exact interface colours are allocated first so they get cells before the cube or ramp takes
// the rest of the map.
X11Colormap::X11Colormap(::Display* connection, int screen, std::span<const uint32_t> exact_colours)
    : m_connection(connection)
    , m_map(DefaultColormap(connection, screen))
    , m_map_size(DefaultVisual(connection, screen)->map_entries)
{
    int visual_class = DefaultVisual(connection, screen)->c_class;
    m_palette.gray = visual_class == GrayScale || visual_class == StaticGray;
    for (uint32_t rgb : exact_colours) {
        uint32_t cell;
        // A colour the map gives only approximately is not listed as exact, but its cell stays in
        // m_allocated and is freed with the others.
        if (Allocate(rgb, cell))
            m_palette.exact.push_back({ rgb & 0xFFFFFF, cell });
    }
    // Counts only this program's own cells; cells other programs hold show up later as failed
    // allocations in AllocateAll.
    int cells_free = m_map_size - int(m_allocated.size());
    if (m_palette.gray)
        AllocateRamp(cells_free);
    else
        AllocateCube(cells_free);
    ReadAllCells();
}

X11Colormap::~X11Colormap()
{
    if (!m_allocated.empty())
        XFreeColors(m_connection, m_map, m_allocated.data(), int(m_allocated.size()), 0);
}

bool X11Colormap::Allocate(uint32_t rgb, uint32_t& cell)
{
    XColor colour {};
    // Multiplying by 257 maps an 8-bit channel onto the full 16-bit range: 0xFF becomes 65535 and
    // 0x80 becomes 32896.
    colour.red = uint16_t((rgb >> 16 & 0xFF) * 257);
    colour.green = uint16_t((rgb >> 8 & 0xFF) * 257);
    colour.blue = uint16_t((rgb & 0xFF) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(m_connection, m_map, &colour))
        return false;
    m_allocated.push_back(colour.pixel);
    cell = uint32_t(colour.pixel);
    // A map that cannot change gives its closest cell: exact only if it holds the colour.
    return colour.red >> 8 == (rgb >> 16 & 0xFF) && colour.green >> 8 == (rgb >> 8 & 0xFF)
        && colour.blue >> 8 == (rgb & 0xFF);
}

void X11Colormap::AllocateCube(int cells_free)
{
    // Takes the largest cube that fits. On a 256-cell map with 41 exact colours, 215 cells are
    // free, so 6 levels (216 cells) are skipped and 5 levels (125 cells) are tried.
    for (int levels : { 6, 5, 4, 3, 2 }) {
        if (levels * levels * levels > cells_free)
            continue;
        std::vector<XColor> colours;
        for (int r = 0; r < levels; ++r) {
            for (int g = 0; g < levels; ++g) {
                for (int b = 0; b < levels; ++b)
                    colours.push_back(Colour(Channel(r, levels), Channel(g, levels), Channel(b, levels)));
            }
        }
        // A failed attempt has already returned its cells, so the next smaller cube starts from
        // the same state.
        if (AllocateAll(colours, levels))
            return;
    }
}

void X11Colormap::AllocateRamp(int cells_free)
{
    for (int levels : { 64, 32, 16, 8, 4, 2 }) {
        if (levels > cells_free || levels > m_map_size)
            continue;
        std::vector<XColor> colours;
        for (int level = 0; level < levels; ++level) {
            uint16_t grey = Channel(level, levels);
            colours.push_back(Colour(grey, grey, grey));
        }
        if (AllocateAll(colours, levels))
            return;
    }
}

bool X11Colormap::AllocateAll(std::vector<XColor>& colours, int levels)
{
    // `kept` marks where this attempt's cells begin, so a rollback frees only them and the exact
    // colours stay allocated.
    size_t kept = m_allocated.size();
    std::vector<uint32_t> cells;
    for (XColor& colour : colours) {
        colour.flags = DoRed | DoGreen | DoBlue;
        if (!XAllocColor(m_connection, m_map, &colour)) {
            // Another program holds too much of the map: give back, for a smaller palette to try.
            XFreeColors(m_connection, m_map, m_allocated.data() + kept, int(m_allocated.size() - kept), 0);
            m_allocated.resize(kept);
            return false;
        }
        m_allocated.push_back(colour.pixel);
        cells.push_back(uint32_t(colour.pixel));
    }
    m_palette.levels = levels;
    // The cells follow the order the callers built the colours in, red slowest and blue fastest,
    // so cube entry (r, g, b) is at index (r * levels + g) * levels + b.
    m_palette.cells = std::move(cells);
    return true;
}

// Records every cell's current colour in the palette's `all` list. This runs only when neither a
// cube nor a ramp reached 2 levels, and only for maps of 1 to 4096 entries.
void X11Colormap::ReadAllCells()
{
    // Only needed where neither a cube nor a ramp could be had; small maps only.
    if (m_palette.levels >= 2 || m_map_size <= 0 || m_map_size > 4096)
        return;
    std::vector<XColor> cells(static_cast<size_t>(m_map_size));
    // Pixel values 0 to map_size - 1 name the cells that XQueryColors fills in.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i].pixel = i;
    XQueryColors(m_connection, m_map, cells.data(), int(cells.size()));
    for (const XColor& cell : cells) {
        // Keeps the high byte of each 16-bit channel, so 0xFFFF becomes 0xFF.
        uint32_t rgb
            = uint32_t(cell.red >> 8) << 16 | uint32_t(cell.green >> 8) << 8 | uint32_t(cell.blue >> 8);
        m_palette.all.push_back({ rgb, uint32_t(cell.pixel) });
    }
}

}
