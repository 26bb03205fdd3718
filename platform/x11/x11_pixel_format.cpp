// SPDX-License-Identifier: MIT
#include "platform/x11/x11_pixel_format.h"

#include <bit>
#include <cstring>
#include <limits>

namespace platform {

namespace {

    // A channel's 8 bits in a field of `bits`: its top bits, or repeated to fill a wider field.
    uint32_t Scaled(uint32_t value, int bits)
    {
        uint32_t out = 0;
        // Each pass appends up to 8 of the value's top bits: for 5 bits, 200 becomes 200 >> 3 =
        // 25; for 10 bits, 200 then (200 << 2) | (200 >> 6) = 803.
        for (int left = bits; left > 0;) {
            int take = left < 8 ? left : 8;
            out = (out << take) | (value >> (8 - take));
            left -= take;
        }
        return out;
    }

    int Red(uint32_t rgb)
    {
        return int(rgb >> 16 & 0xFF);
    }
    int Green(uint32_t rgb)
    {
        return int(rgb >> 8 & 0xFF);
    }
    int Blue(uint32_t rgb)
    {
        return int(rgb & 0xFF);
    }

    // The 4 x 4 ordered-dither thresholds, 0 to 15.
    constexpr int k_bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };

    // The level of `levels` a channel value falls to, dithered by a threshold of 0 to 15.
    int Level(int value, int levels, int threshold)
    {
        // The threshold adds (2t + 1)/32 of a step before flooring: with 6 levels, 128 gives level
        // 2 at threshold 0 (20735 / 8160) and level 3 at threshold 15 (28385 / 8160), while 255
        // stays 5.
        return (value * (levels - 1) * 32 + (2 * threshold + 1) * 255) / (255 * 32);
    }

    size_t ExactHash(uint32_t rgb)
    {
        // Folds 24 bits into 16 for the bitset; a colliding colour only costs a search, since the
        // search compares whole colours.
        return (rgb ^ rgb >> 12) & 0xFFFF;
    }

    int DistanceSquared(uint32_t a, uint32_t b)
    {
        int dr = Red(a) - Red(b), dg = Green(a) - Green(b), db = Blue(a) - Blue(b);
        return dr * dr + dg * dg + db * db;
    }

}

X11PixelFormat::X11PixelFormat(Channels channels, int bits_per_pixel, ByteOrder order)
    : m_mapped(false)
    , m_channels(channels)
    , m_bits_per_pixel(bits_per_pixel)
    , m_order(order)
{
    auto fill = [](uint32_t(&table)[256], uint32_t mask) {
        // A zero mask gives shift 0 and popcount 0, so Scaled returns 0 and the whole table stays
        // zero.
        int shift = mask ? std::countr_zero(mask) : 0;
        int bits = std::popcount(mask);
        for (uint32_t v = 0; v < 256; ++v)
            table[v] = (Scaled(v, bits) << shift) & mask;
    };
    fill(m_red, channels.red_mask);
    fill(m_green, channels.green_mask);
    fill(m_blue, channels.blue_mask);
}

X11PixelFormat::X11PixelFormat(Palette palette, int bits_per_pixel, ByteOrder order)
    : m_mapped(true)
    , m_palette(std::move(palette))
    , m_bits_per_pixel(bits_per_pixel)
    , m_order(order)
{
    // A clear bit proves a colour has no exact cell, so PixelFor can skip the list.
    for (const auto& [colour, cell] : m_palette.exact)
        m_maybe_exact.set(ExactHash(colour));
    // A cube or ramp is dithered through m_level, and the nearest-colour table is never built for
    // it.
    if (m_palette.levels >= 2) {
        for (int threshold = 0; threshold < 16; ++threshold)
            for (int value = 0; value < 256; ++value)
                m_level[threshold][value] = uint8_t(Level(value, m_palette.levels, threshold));
        return;
    }
    m_nearest.resize(32 * 32 * 32);
    for (uint32_t i = 0; i < m_nearest.size(); ++i) {
        // Widens 5 bits to 8 by repeating the top bits: 31 gives 255, 16 gives 128 | 4 = 132.
        auto byte = [](uint32_t five) { return five << 3 | five >> 2; };
        m_nearest[i] = Nearest(byte(i >> 10) << 16 | byte(i >> 5 & 31) << 8 | byte(i & 31));
    }
}

bool X11PixelFormat::IsBackBufferLayout() const
{
    // Only 32-bit 0xRRGGBB pixels whose byte order matches this machine's can be sent without
    // conversion.
    return !m_mapped && m_bits_per_pixel == 32 && m_channels.red_mask == 0xFF0000
        && m_channels.green_mask == 0x00FF00 && m_channels.blue_mask == 0x0000FF
        && (m_order == ByteOrder::LeastSignificantFirst) == (std::endian::native == std::endian::little);
}

uint32_t X11PixelFormat::Nearest(uint32_t rgb) const
{
    // An empty colour list returns cell 0; on equal distances, the first cell listed is kept.
    uint32_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (const auto& [colour, cell] : m_palette.all) {
        int distance = DistanceSquared(colour, rgb);
        if (distance < best_distance) {
            best_distance = distance;
            best = cell;
        }
    }
    return best;
}

uint32_t X11PixelFormat::Dithered(uint32_t rgb, int x, int y) const
{
    // The threshold depends on the screen position, repeating every 4 pixels in each direction.
    const uint8_t* level = m_level[k_bayer[y & 3][x & 3]];
    size_t levels = size_t(m_palette.levels);
    if (m_palette.gray) {
        // Weighted grey, 299/587/114 out of 1000, rounded, then taken to its ramp level.
        int luminance = (Red(rgb) * 299 + Green(rgb) * 587 + Blue(rgb) * 114 + 500) / 1000;
        return m_palette.cells[level[luminance]];
    }
    // Red is slowest: with 6 levels, red 1, green 2 and blue 3 give cell (1 × 6 + 2) × 6 + 3 = 51.
    return m_palette.cells[(level[Red(rgb)] * levels + level[Green(rgb)]) * levels + level[Blue(rgb)]];
}

uint32_t X11PixelFormat::PixelFor(uint32_t rgb, int x, int y) const
{
    // The top byte of the word is ignored.
    rgb &= 0xFFFFFF;
    if (!m_mapped)
        return m_red[Red(rgb)] | m_green[Green(rgb)] | m_blue[Blue(rgb)];
    if (m_maybe_exact[ExactHash(rgb)]) {
        for (const auto& [colour, cell] : m_palette.exact) {
            if (colour == rgb)
                return cell;
        }
    }
    if (m_palette.levels >= 2)
        return Dithered(rgb, x, y);
    // Looks up the top 5 bits of each channel in the table built by the constructor.
    return m_nearest[size_t(Red(rgb) >> 3) << 10 | size_t(Green(rgb) >> 3) << 5 | size_t(Blue(rgb) >> 3)];
}

void X11PixelFormat::ConvertRow(const uint32_t* from, uint8_t* to, int count, int x, int y) const
{
    bool msb = m_order == ByteOrder::MostSignificantFirst;
    switch (m_bits_per_pixel) {
    case 1:
        // One bit a pixel, the first at the top of its byte or at the bottom, as the byte order says.
        for (int i = 0; i < count; ++i) {
            int column = x + i;
            // Byte offsets count from the byte that holds column x: with x = 13, column 18 falls
            // in byte 2 − 1 = 1. Every other bit of a shared byte is left untouched.
            uint8_t& byte = to[(column >> 3) - (x >> 3)];
            int bit = msb ? 7 - (column & 7) : column & 7;
            if (PixelFor(from[i], column, y) & 1)
                byte = uint8_t(byte | 1u << bit);
            else
                byte = uint8_t(byte & ~(1u << bit));
        }
        return;
    case 8:
        for (int i = 0; i < count; ++i)
            to[i] = uint8_t(PixelFor(from[i], x + i, y));
        return;
    case 16:
        for (int i = 0; i < count; ++i) {
            uint32_t p = PixelFor(from[i], x + i, y);
            to[2 * i] = uint8_t(msb ? p >> 8 : p);
            to[2 * i + 1] = uint8_t(msb ? p : p >> 8);
        }
        return;
    case 24:
        for (int i = 0; i < count; ++i) {
            uint32_t p = PixelFor(from[i], x + i, y);
            for (int k = 0; k < 3; ++k)
                to[3 * i + k] = uint8_t(p >> (msb ? 16 - 8 * k : 8 * k));
        }
        return;
    case 32:
        for (int i = 0; i < count; ++i) {
            uint32_t p = PixelFor(from[i], x + i, y);
            for (int k = 0; k < 4; ++k)
                to[4 * i + k] = uint8_t(p >> (msb ? 24 - 8 * k : 8 * k));
        }
        return;
    // Any other pixel size writes nothing.
    default:
        return;
    }
}

}
