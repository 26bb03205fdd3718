// SPDX-License-Identifier: MIT
#include "toolkit/graphics/bitmap.h"
#include "toolkit/graphics/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr platform::Size k_client { 200, 120 };

// A picture of a few colours, so that a stretch of it shows where it lands.
void PaintPicture(TBitmap& bitmap)
{
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = bitmap.Row(y) + size_t(x) * TBitmap::k_bytes_per_pixel;
            p[0] = uint8_t(x * 32), p[1] = uint8_t(y * 32), p[2] = uint8_t((x + y) * 16);
        }
    }
}

// Smooth edges and filtered stretches are rounded where the rasteriser's fixed point falls,
// which moves with the surface's corner: a channel may come out one off. Anything drawn at
// the wrong place is off by far more.
bool Near(uint32_t a, uint32_t b)
{
    for (int shift : { 0, 8, 16 }) {
        int difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (difference < -1 || difference > 1)
            return false;
    }
    return true;
}

// What a form paints, in client coordinates, through a buffer that holds the part of the
// client area given.
std::vector<uint32_t> PaintThrough(const platform::Rect& part, int depth)
{
    std::vector<uint32_t> pixels(size_t(part.width) * size_t(part.height), 0);
    TBitmap picture(8, 8);
    PaintPicture(picture);
    {
        TCanvas canvas({ .data = reinterpret_cast<uint8_t*>(pixels.data()),
            .width = part.width,
            .height = part.height,
            .stride = part.width * 4,
            .depth = depth,
            .origin = { part.x, part.y } });
        canvas.ClipTo({ 10, 5, 180, 110 });
        canvas.FillRect({ 0, 0, k_client.width, k_client.height }, clBtnFace);
        canvas.Ellipse({ 20, 10, 120, 90 }, TColor(0x0000FF), clBlack);
        canvas.Line({ 0, 119 }, { 199, 0 }, 3, TColor(0x800000));
        TCanvas control(canvas, { 90, 40, 100, 70 });
        control.StretchDraw({ 5, 5, 90, 60 }, picture);
        control.FrameRect({ 0, 0, 100, 70 }, clWhite);
    }
    return pixels;
}

}

// A buffer may hold only the part of a large window that the screen shows: what is drawn
// there is what a buffer of the whole client area holds in that part.
TEST(Canvas, ABufferOfPartOfTheClientAreaHoldsThatPartOfTheWhole)
{
    for (int depth : { 24, 8 }) {
        SCOPED_TRACE(depth);
        const std::vector<uint32_t> whole = PaintThrough({ 0, 0, k_client.width, k_client.height }, depth);
        for (platform::Rect part : { platform::Rect { 100, 50, 60, 40 }, platform::Rect { 0, 70, 200, 50 },
                 platform::Rect { 150, 0, 50, 120 } }) {
            const std::vector<uint32_t> pixels = PaintThrough(part, depth);
            int wrong = 0;
            // The surface's edge clips smooth edges that cross it a little differently.
            for (int y = 1; y + 1 < part.height; ++y)
                for (int x = 1; x + 1 < part.width; ++x)
                    wrong += !Near(pixels[size_t(y) * size_t(part.width) + size_t(x)],
                        whole[size_t(part.y + y) * size_t(k_client.width) + size_t(part.x + x)]);
            EXPECT_EQ(wrong, 0) << "in the part at " << part.x << "," << part.y;
        }
    }
}
