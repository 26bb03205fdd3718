// SPDX-License-Identifier: MIT
// The stretched copy of the decoded picture into the box, against pixman's
// nearest scaling and against a memcpy of the destination (the bandwidth floor).

#include "bench/bench_picture.h"
#include "toolkit/graphics/nearest_row_copy.h"
#include "toolkit/graphics/stretch.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Destination for each benchmark. The vector owns the pixels and the PixelBuffer only views them
// with a stride of width * 4 bytes. The vector is declared first so that it is built before the
// view takes its data pointer.
struct Target {
    std::vector<uint32_t> pixels;
    platform::PixelBuffer buffer;
    explicit Target(int width, int height)
        : pixels(size_t(width) * size_t(height), 0)
        , buffer { reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4 }
    {
    }
};

// Decoded on the first call and kept for the whole process, so no benchmark times the decoding and
// every one scales the same picture.
const TBitmap& Picture()
{
    static std::unique_ptr<TBitmap> picture = bench::DecodedPicture();
    return *picture;
}

// side, visible width, visible height: the whole box, or the part a window shows.
void Sizes(benchmark::internal::Benchmark* b)
{
    // Each Args is (side, visible width, visible height). The first three fill a square box
    // completely; the last scales into a 1000 box but writes only a 480 by 450 part of it.
    b->Args({ 1000, 1000, 1000 })->Args({ 600, 600, 600 })->Args({ 169, 169, 169 })->Args({ 1000, 480, 450 });
}

// Times StretchNearest scaling the picture into a side by side box while writing only the visible
// width by height. Throughput counts destination bytes, 4 per written pixel.
void Ours(benchmark::State& state)
{
    int side = int(state.range(0)), width = int(state.range(1)), height = int(state.range(2));
    Target target(width, height);
    for (auto _ : state) {
        toolkit::StretchNearest(Picture(), target.buffer, { 0, 0, side, side }, { 0, 0, width, height });
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}
BENCHMARK(Ours)->Apply(Sizes);

// Into the 1000 box by each row copy path: Plain, Unrolled, SSSE3, AVX2, AVX-512 VBMI.
void OursOnPath(benchmark::State& state)
{
    // The benchmark argument 0 to 4 is cast directly to a RowCopyPath, so the DenseRange below
    // depends on the order of the enumeration's paths.
    auto path = toolkit::RowCopyPath(state.range(0));
    std::vector<toolkit::RowCopyPath> paths = toolkit::SupportedRowCopyPaths();
    // A path this processor cannot run is reported as skipped instead of being timed.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    Target target(1000, 1000);
    for (auto _ : state) {
        toolkit::StretchNearest(Picture(), target.buffer, { 0, 0, 1000, 1000 }, { 0, 0, 1000, 1000 }, path);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1000 * 1000 * 4);
}
BENCHMARK(OursOnPath)->DenseRange(0, 4);

void Pixman(benchmark::State& state)
{
    int side = int(state.range(0)), width = int(state.range(1)), height = int(state.range(2));
    Target target(width, height);
    // pixman from a 32-bit copy of the picture, the layout its fast paths take.
    const TBitmap& picture = Picture();
    // The copy is made before the timing loop, so only the composite is measured. The vector must
    // outlive source, because pixman reads these bits in place.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            pixels.push_back(picture.Pixel(x, y));
    }
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, picture.Width(), picture.Height(), pixels.data(), picture.Width() * 4);
    pixman_image_t* dest
        = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, target.pixels.data(), width * 4);
    pixman_transform_t transform;
    // pixman's transform maps destination coordinates to source coordinates, hence source size
    // over side. A 2000 pixel wide picture into a 1000 box gives scale 2, so each output pixel
    // reads every second source column.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(picture.Width()) / side),
        pixman_double_to_fixed(double(picture.Height()) / side));
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        // Composites only the width by height region at the origin, so, as in Ours, only the
        // visible part is written.
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
    // Both images wrap memory owned here. Unref releases the image objects, not pixels or target.
    pixman_image_unref(source);
    pixman_image_unref(dest);
}
BENCHMARK(Pixman)->Apply(Sizes);

// The lower bound: copies exactly the bytes the other benchmarks write, with no scaling. The side
// argument, range(0), is unused here.
void MemcpyOfTheDestination(benchmark::State& state)
{
    int width = int(state.range(1)), height = int(state.range(2));
    Target target(width, height);
    std::vector<uint32_t> source(target.pixels.size(), 0x123456);
    for (auto _ : state) {
        std::memcpy(target.pixels.data(), source.data(), source.size() * 4);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}
BENCHMARK(MemcpyOfTheDestination)->Apply(Sizes);

}
