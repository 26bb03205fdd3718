// SPDX-License-Identifier: MIT
// Converting the back buffer's 0x00RRGGBB words into the pixels of every kind of screen.

#include "platform/x11/x11_pixel_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <string_view>
#include <vector>

namespace {

using platform::X11PixelFormat;
using Order = X11PixelFormat::ByteOrder;

// The buffer is zero-filled with four bytes per pixel plus one to spare, then cut to the bytes the
// row fills at the format's depth, rounded up: eight 1-bit pixels give one byte, two 16-bit pixels
// four.
std::vector<uint8_t> Converted(const X11PixelFormat& format, std::vector<uint32_t> row, int x = 0, int y = 0)
{
    std::vector<uint8_t> out(row.size() * 4 + 1, 0);
    format.ConvertRow(row.data(), out.data(), int(row.size()), x, y);
    out.resize((row.size() * size_t(format.BitsPerPixel()) + 7) / 8);
    return out;
}

TEST(X11PixelFormat, TrueColourTakesEachChannelsTopBitsRepeatedWhereWider)
{
    struct Case {
        const char* what;
        X11PixelFormat::Channels channels;
        int bits_per_pixel;
        Order order;
        std::vector<uint8_t> bytes; // of 0xFF8040 then 0x000000
    };
    // Worked for 5-6-5: 0xFF gives 11111, 0x80 gives 100000 and 0x40 gives 01000, so the pixel is
    // 0xFC08, written least significant byte first as 0x08, 0xFC; black gives two zero bytes.
    const Case cases[] = {
        { "16-bit 5-6-5", { 0xF800, 0x07E0, 0x001F }, 16, Order::LeastSignificantFirst,
            { 0x08, 0xFC, 0, 0 } },
        { "16-bit 5-6-5, most significant byte first", { 0xF800, 0x07E0, 0x001F }, 16,
            Order::MostSignificantFirst, { 0xFC, 0x08, 0, 0 } },
        { "15-bit 5-5-5", { 0x7C00, 0x03E0, 0x001F }, 16, Order::LeastSignificantFirst,
            { 0x08, 0x7E, 0, 0 } },
        { "24-bit in 32", { 0xFF0000, 0x00FF00, 0x0000FF }, 32, Order::LeastSignificantFirst,
            { 0x40, 0x80, 0xFF, 0, 0, 0, 0, 0 } },
        { "24-bit blue first", { 0x0000FF, 0x00FF00, 0xFF0000 }, 32, Order::LeastSignificantFirst,
            { 0xFF, 0x80, 0x40, 0, 0, 0, 0, 0 } },
        { "24-bit packed", { 0xFF0000, 0x00FF00, 0x0000FF }, 24, Order::LeastSignificantFirst,
            { 0x40, 0x80, 0xFF, 0, 0, 0 } },
        { "24-bit packed, most significant byte first", { 0xFF0000, 0x00FF00, 0x0000FF }, 24,
            Order::MostSignificantFirst, { 0xFF, 0x80, 0x40, 0, 0, 0 } },
        // 0x80 in ten bits is 10 0000 0010, 0x40 is 01 0000 0001.
        { "30-bit 10-10-10", { 0x3FF00000, 0x000FFC00, 0x000003FF }, 32, Order::LeastSignificantFirst,
            { 0x01, 0x09, 0xF8, 0x3F, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        X11PixelFormat format(c.channels, c.bits_per_pixel, c.order);
        EXPECT_EQ(Converted(format, { 0xFF8040, 0x000000 }), c.bytes);
        // Only the back buffer's own layout goes out unconverted.
        EXPECT_EQ(format.IsBackBufferLayout(), std::string_view(c.what) == "24-bit in 32");
    }
    // White fills every field, however wide.
    X11PixelFormat deep({ 0x3FF00000, 0x000FFC00, 0x000003FF }, 32, Order::LeastSignificantFirst);
    // Each 10-bit field gets all its bits set, so the three fields together are 0x3FFFFFFF.
    EXPECT_EQ(deep.PixelFor(0xFFFFFF, 0, 0), 0x3FFFFFFFu);
    // 32-bit pixels with red, green, blue masks in the host's own byte order match the back
    // buffer, whatever the host.
    Order native = std::endian::native == std::endian::little ? Order::LeastSignificantFirst
                                                              : Order::MostSignificantFirst;
    EXPECT_TRUE(X11PixelFormat({ 0xFF0000, 0x00FF00, 0x0000FF }, 32, native).IsBackBufferLayout());
}

X11PixelFormat::Palette Cube(int levels)
{
    X11PixelFormat::Palette palette;
    palette.levels = levels;
    for (int i = 0; i < levels * levels * levels; ++i)
        palette.cells.push_back(uint32_t(10 + i));
    return palette;
}

TEST(X11PixelFormat, MappedScreensTakeExactColoursAndDitherTheRestIntoTheCube)
{
    X11PixelFormat::Palette palette = Cube(6);
    // Colours listed as exact go to their given cells ahead of the cube.
    palette.exact = { { 0xF0F0F0, 7 }, { 0x0078D7, 9 } };
    X11PixelFormat format(palette, 8, Order::LeastSignificantFirst);
    EXPECT_EQ(format.PixelFor(0xF0F0F0, 3, 5), 7u);
    EXPECT_EQ(format.PixelFor(0x0078D7, 0, 0), 9u);
    // A cube corner is no matter of dithering.
    EXPECT_EQ(format.PixelFor(0xFF0000, 1, 2), uint32_t(10 + 5 * 36));
    EXPECT_EQ(format.PixelFor(0xFFFFFF, 3, 3), uint32_t(10 + 215));
    // Mid grey falls between levels 2 and 3: over a 4 x 4 tile the levels average to its value.
    double sum = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint32_t cell = format.PixelFor(0x808080, x, y) - 10;
            int r = int(cell / 36), g = int(cell / 6 % 6), b = int(cell % 6);
            EXPECT_TRUE(r == g && g == b) << cell;
            sum += r;
        }
    }
    // Each level step of six is 255 / 5 = 51, so the mean level times 51 should land near 0x80,
    // that is 128.
    EXPECT_NEAR(sum / 16 * 51, 128, 8);
    // One byte per pixel at 8 bits: 0xF0F0F0 goes to its exact cell 7, pure red to cube cell 190.
    EXPECT_EQ(Converted(format, { 0xF0F0F0, 0xFF0000 }), (std::vector<uint8_t> { 7, 10 + 180 }));
}

TEST(X11PixelFormat, GreyScreensAndFullMapsStillGetAColour)
{
    X11PixelFormat::Palette grey;
    grey.gray = true;
    grey.levels = 2;
    grey.cells = { 0, 1 };
    X11PixelFormat monochrome(grey, 1, Order::MostSignificantFirst);
    // Black, white, then mid grey dithered to about half its pixels white.
    EXPECT_EQ(Converted(monochrome, { 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0, 0, 0, 0xFFFFFF }),
        (std::vector<uint8_t> { 0b0101'0001 }));
    int white = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            white += int(monochrome.PixelFor(0x808080, x, y));
    // Over a 4 x 4 tile mid grey lights exactly half the sixteen pixels.
    EXPECT_EQ(white, 8);

    // No room for a cube: the nearest colour the map holds.
    X11PixelFormat::Palette full;
    full.all = { { 0x000000, 1 }, { 0xFF0000, 2 }, { 0x00FF00, 3 }, { 0xFFFFFF, 4 } };
    // With only the listed colours held, each colour takes the nearest: 0xE01010 the red, 0x202020
    // the black, 0xF0F0F0 the white.
    X11PixelFormat nearest(full, 8, Order::LeastSignificantFirst);
    EXPECT_EQ(nearest.PixelFor(0xE01010, 0, 0), 2u);
    EXPECT_EQ(nearest.PixelFor(0x202020, 0, 0), 1u);
    EXPECT_EQ(nearest.PixelFor(0xF0F0F0, 0, 0), 4u);
}

}
