// SPDX-License-Identifier: MIT
#pragma once

// The program's picture file, the stored block around a JPEG stream, and the same
// picture decoded by libjpeg on its own, for tests that check what the program shows.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include <jpeglib.h>

namespace test_support {

inline std::vector<uint8_t> PictureFile()
{
    std::ifstream in(ZOOM_PICTURE_PATH, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline std::vector<uint8_t> Block(
    std::string_view class_name, int32_t length, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> block;
    block.push_back(uint8_t(class_name.size()));
    for (char c : class_name)
        block.push_back(uint8_t(c));
    for (int shift : { 0, 8, 16, 24 })
        block.push_back(uint8_t(uint32_t(length) >> shift));
    block.insert(block.end(), bytes.begin(), bytes.end());
    return block;
}

// The picture decoded here, apart from the program, as rows of 0xRRGGBB.
struct Reference {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    explicit Reference(const std::vector<uint8_t>& jpeg)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
        info.dct_method = JDCT_FLOAT;
        info.do_block_smoothing = TRUE;
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        width = int(info.output_width);
        height = int(info.output_height);
        std::vector<uint8_t> row(size_t(width) * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[] = { row.data() };
            jpeg_read_scanlines(&info, rows, 1);
            for (int x = 0; x < width; ++x)
                pixels.push_back(uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2]);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
    }

    /// The source pixel under the centre of box pixel (x, y) at this side.
    uint32_t Nearest(int x, int y, int side) const
    {
        int sx = int((x + 0.5) * width / side), sy = int((y + 0.5) * height / side);
        return pixels[size_t(sy) * size_t(width) + size_t(sx)];
    }
};

}
