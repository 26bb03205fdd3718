// SPDX-License-Identifier: MIT
// The cost of presenting a 1000 x 1000 frame on screens whose pixels are not
// the back buffer's: the conversion on the way out, against the copy that a
// 24-bit screen's path amounts to.

#include "platform/x11/x11_pixel_format.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int k_side = 1000;

// A frame like the program's at side 1000: a gradient picture and flat control colours.
std::vector<uint32_t> Frame()
{
    std::vector<uint32_t> frame(size_t(k_side) * k_side);
    for (int y = 0; y < k_side; ++y)
        for (int x = 0; x < k_side; ++x)
            frame[size_t(y) * k_side + size_t(x)] = x < 100 ? 0xF0F0F0 : uint32_t(y * 219 / k_side);
    return frame;
}

void Convert(benchmark::State& state, const platform::X11PixelFormat& format)
{
    std::vector<uint32_t> frame = Frame();
    std::vector<uint8_t> out(size_t(k_side) * k_side * 4);
    size_t row_bytes = size_t(k_side) * size_t(format.BitsPerPixel()) / 8;
    for (auto _ : state) {
        for (int y = 0; y < k_side; ++y)
            format.ConvertRow(
                frame.data() + size_t(y) * k_side, out.data() + size_t(y) * row_bytes, k_side, 0, y);
        benchmark::DoNotOptimize(out.data());
    }
}

void Convert16Bit(benchmark::State& state)
{
    Convert(state,
        platform::X11PixelFormat(
            { 0xF800, 0x07E0, 0x001F }, 16, platform::X11PixelFormat::ByteOrder::LeastSignificantFirst));
}

void Convert8BitCube(benchmark::State& state)
{
    platform::X11PixelFormat::Palette palette;
    palette.levels = 6;
    for (uint32_t i = 0; i < 216; ++i)
        palette.cells.push_back(20 + i);
    // The interface's colours, as the program reserves them.
    for (uint32_t rgb : { 0x000000u, 0xFFFFFFu, 0xE8E8E8u, 0x0078D7u, 0xF0F0F0u, 0xA0A0A0u, 0x696969u,
             0xE7EAEAu, 0xE5E5E5u, 0xCCE4F7u, 0x595959u, 0xCDCDCDu, 0xE1E1E1u, 0xD91A1Au, 0x8C0000u })
        palette.exact.push_back({ rgb, uint32_t(palette.exact.size()) });
    Convert(state,
        platform::X11PixelFormat(palette, 8, platform::X11PixelFormat::ByteOrder::LeastSignificantFirst));
}

// What the 24-bit path costs instead: the frame is the image; a copy is the honest stand-in.
void Copy24Bit(benchmark::State& state)
{
    std::vector<uint32_t> frame = Frame();
    std::vector<uint32_t> out(frame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), frame.size() * 4);
        benchmark::DoNotOptimize(out.data());
    }
}

}

BENCHMARK(Convert16Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(Convert8BitCube)->Unit(benchmark::kMillisecond);
BENCHMARK(Copy24Bit)->Unit(benchmark::kMillisecond);
