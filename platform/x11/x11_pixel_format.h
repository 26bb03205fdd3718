// SPDX-License-Identifier: MIT
#pragma once

// How a screen wants its pixels, and the conversion of the back buffer's
// 0x00RRGGBB words into that on the way out. True- and direct-colour screens
// take each channel's top bits (repeated where the screen has more than 8);
// screens with a colour map take the index of an allocated colour: the exact
// one where the program reserved it, otherwise the colour cube's (or grey
// ramp's) with an ordered dither, so that pictures keep their shades.

#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

class X11PixelFormat {
public:
    /// A true- or direct-colour screen.
    struct Channels {
        uint32_t red_mask { 0 };
        uint32_t green_mask { 0 };
        uint32_t blue_mask { 0 };
    };
    /// A screen with a colour map, and the colours allocated in it.
    struct Palette {
        /// Cells per channel of the cube, or grey levels; 0 when none could be had.
        int levels { 0 };
        bool gray { false };
        /// The cube's cells, red slowest, blue fastest (levels³), or the ramp's (levels).
        std::vector<uint32_t> cells;
        /// Colours that must come out exactly: 0xRRGGBB and the cell that holds it.
        std::vector<std::pair<uint32_t, uint32_t>> exact;
        /// Every cell of the map and the colour it holds, for the nearest when nothing else serves.
        std::vector<std::pair<uint32_t, uint32_t>> all;
    };
    enum class ByteOrder { LeastSignificantFirst, MostSignificantFirst };

    X11PixelFormat(Channels channels, int bits_per_pixel, ByteOrder order);
    X11PixelFormat(Palette palette, int bits_per_pixel, ByteOrder order);

    /// The back buffer's own layout: it goes out as it is.
    bool IsBackBufferLayout() const;
    int BitsPerPixel() const { return m_bits_per_pixel; }
    /// The value the screen takes for a colour at a place on screen.
    uint32_t PixelFor(uint32_t rgb, int x, int y) const;
    /// Converts `count` pixels of a row that starts at column x of row y on screen.
    void ConvertRow(const uint32_t* from, uint8_t* to, int count, int x, int y) const;

private:
    uint32_t Nearest(uint32_t rgb) const;
    uint32_t Dithered(uint32_t rgb, int x, int y) const;

    bool m_mapped;
    Channels m_channels;
    Palette m_palette;
    int m_bits_per_pixel;
    ByteOrder m_order;
    // Each channel's byte, in its place in a true-colour pixel.
    uint32_t m_red[256] {};
    uint32_t m_green[256] {};
    uint32_t m_blue[256] {};
    // The nearest cell for every 5-bit-a-channel colour, when the map had no room for a cube.
    std::vector<uint32_t> m_nearest;
    // The cube level of each channel value under each dither threshold.
    uint8_t m_level[16][256] {};
    // Which colours may be exact ones: most pixels are not, and need no search.
    std::bitset<65536> m_maybe_exact;
};

}
