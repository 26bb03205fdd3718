// SPDX-License-Identifier: MIT
// Our decode of the picture against a plain libjpeg-turbo decode of the same
// bytes with the same settings.

#include "bench/bench_picture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>

namespace {

// A new 1890 x 1065 bitmap is made on each iteration, so its allocation is timed along with the
// decode.
void Ours(benchmark::State& state)
{
    std::span<const uint8_t> jpeg = bench::PictureBytes();
    for (auto _ : state) {
        TBitmap bitmap(1890, 1065);
        benchmark::DoNotOptimize(toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap));
    }
}
BENCHMARK(Ours)->Unit(benchmark::kMillisecond);

// Each iteration sets up and tears down a whole decompressor, as one decode in the program would.
void PlainLibjpeg(benchmark::State& state)
{
    std::span<const uint8_t> jpeg = bench::PictureBytes();
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
        // The float DCT, block smoothing and three-byte BGR output are chosen after the header is
        // read and before decompression starts, so both decodes do the same work.
        info.dct_method = JDCT_FLOAT;
        info.do_block_smoothing = TRUE;
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        std::vector<uint8_t> pixels(size_t(info.output_width) * info.output_height * 3);
        // One scanline per call, written at its own row offset in the buffer.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(PlainLibjpeg)->Unit(benchmark::kMillisecond);

}
