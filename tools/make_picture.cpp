// SPDX-License-Identifier: MIT
// Regenerate with: make_picture resources/picture.jpg /usr/share/color/icc/sRGB.icc
//
// Draws the built-in picture and encodes it as a progressive JPEG. The output depends only on the
// code and the ICC profile, so the committed resources/picture.jpg can be checked against it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int k_width = 1890;
constexpr int k_height = 1065;
constexpr int k_quality = 95;

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

constexpr Rgb k_frame_grey { 128, 128, 128 };
constexpr Rgb k_gradient_bottom { 21, 0, 219 };

class Canvas {
public:
    Canvas(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(static_cast<std::size_t>(width) * height * 3, 0)
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    JSAMPLE* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width * 3; }

    // Fills the half-open rectangle [x0, x1) x [y0, y1).
    void Fill(int x0, int y0, int x1, int y1, Rgb color)
    {
        for (int y = y0; y < y1; ++y) {
            JSAMPLE* p = Row(y) + x0 * 3;
            for (int x = x0; x < x1; ++x) {
                *p++ = color.r;
                *p++ = color.g;
                *p++ = color.b;
            }
        }
    }

private:
    int m_width;
    int m_height;
    std::vector<JSAMPLE> m_pixels;
};

std::uint8_t Lerp(int to, int step, int steps)
{
    return static_cast<std::uint8_t>((to * step + steps / 2) / steps);
}

Canvas DrawPicture()
{
    Canvas canvas(k_width, k_height);

    // A frame of 2 px grey lines inset 44 px horizontally and 27 px vertically, with two rules
    // cutting it into a narrow top band, a tall middle band and a narrow bottom band.
    constexpr int k_line = 2;
    constexpr int k_left = 44;
    constexpr int k_right = k_width - 44;
    constexpr int k_top = 27;
    constexpr int k_bottom = k_height - 27;
    constexpr int k_upper_rule = 77;
    constexpr int k_lower_rule = 957;
    canvas.Fill(k_left, k_top, k_right, k_top + k_line, k_frame_grey);
    canvas.Fill(k_left, k_bottom - k_line, k_right, k_bottom, k_frame_grey);
    canvas.Fill(k_left, k_top, k_left + k_line, k_bottom, k_frame_grey);
    canvas.Fill(k_right - k_line, k_top, k_right, k_bottom, k_frame_grey);
    canvas.Fill(k_left, k_upper_rule, k_right, k_upper_rule + k_line, k_frame_grey);
    canvas.Fill(k_left, k_lower_rule, k_right, k_lower_rule + k_line, k_frame_grey);

    // The right half of the middle band fades from black at the top to blue at the bottom.
    constexpr int k_gradient_left = 958;
    constexpr int k_gradient_top = k_upper_rule + k_line;
    constexpr int k_gradient_rows = k_lower_rule - k_gradient_top;
    for (int row = 0; row < k_gradient_rows; ++row) {
        const int last = k_gradient_rows - 1;
        const Rgb color { Lerp(k_gradient_bottom.r, row, last), Lerp(k_gradient_bottom.g, row, last),
            Lerp(k_gradient_bottom.b, row, last) };
        canvas.Fill(k_gradient_left, k_gradient_top + row, k_right - k_line, k_gradient_top + row + 1, color);
    }
    return canvas;
}

// Coarse-to-fine scan order: DC in two passes, then per component the low AC band (1-5) before the
// rest, luma refined by two bits of successive approximation and chroma by one. 14 scans in all.
// Component indices: 0 = Y, 1 = Cb, 2 = Cr.
const jpeg_scan_info k_scans[] = {
    { 3, { 0, 1, 2, 0 }, 0, 0, 0, 1 },
    { 1, { 0, 0, 0, 0 }, 1, 5, 0, 2 },
    { 1, { 1, 0, 0, 0 }, 1, 5, 0, 1 },
    { 1, { 2, 0, 0, 0 }, 1, 5, 0, 1 },
    { 1, { 0, 0, 0, 0 }, 6, 20, 0, 2 },
    { 1, { 0, 0, 0, 0 }, 21, 63, 0, 2 },
    { 1, { 1, 0, 0, 0 }, 6, 63, 0, 1 },
    { 1, { 2, 0, 0, 0 }, 6, 63, 0, 1 },
    { 1, { 0, 0, 0, 0 }, 1, 63, 2, 1 },
    { 3, { 0, 1, 2, 0 }, 0, 0, 1, 0 },
    { 1, { 1, 0, 0, 0 }, 1, 63, 1, 0 },
    { 1, { 2, 0, 0, 0 }, 1, 63, 1, 0 },
    { 1, { 0, 0, 0, 0 }, 1, 5, 1, 0 },
    { 1, { 0, 0, 0, 0 }, 6, 63, 1, 0 },
};

// Adobe APP14: version 100, no flags, transform 1 (the components are YCbCr).
const JOCTET k_adobe_marker[] = { 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1 };

// APP12 "Ducky" block list: tag 1 (quality) holding a 4-byte big-endian 100, ended by tag 0.
const JOCTET k_ducky_marker[] = { 'D', 'u', 'c', 'k', 'y', 0, 1, 0, 4, 0, 0, 0, 100, 0, 0 };

std::vector<JOCTET> EncodeJpeg(Canvas& canvas, const std::vector<JOCTET>& iccProfile)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);

    cinfo.image_width = static_cast<JDIMENSION>(canvas.Width());
    cinfo.image_height = static_cast<JDIMENSION>(canvas.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, k_quality, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.scan_info = k_scans;
    cinfo.num_scans = static_cast<int>(std::size(k_scans));
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 2;
    cinfo.density_unit = 1;
    cinfo.X_density = 100;
    cinfo.Y_density = 100;
    // The Adobe segment is written by hand below with the YCbCr transform flag.
    cinfo.write_Adobe_marker = FALSE;

    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_icc_profile(&cinfo, iccProfile.data(), static_cast<unsigned int>(iccProfile.size()));
    jpeg_write_marker(&cinfo, JPEG_APP0 + 12, k_ducky_marker, sizeof(k_ducky_marker));
    jpeg_write_marker(&cinfo, JPEG_APP0 + 14, k_adobe_marker, sizeof(k_adobe_marker));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = canvas.Row(static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    std::vector<JOCTET> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

bool ReadFile(const std::string& path, std::vector<JOCTET>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_picture OUT.jpg SRGB_PROFILE.icc\n";
        return 1;
    }
    std::vector<JOCTET> iccProfile;
    // 128 bytes of header plus a tag count is the least an ICC profile can be.
    if (!ReadFile(argv[2], iccProfile) || iccProfile.size() < 132) {
        std::cerr << "make_picture: cannot read an ICC profile from " << argv[2] << "\n";
        return 1;
    }

    Canvas canvas = DrawPicture();
    const std::vector<JOCTET> jpeg = EncodeJpeg(canvas, iccProfile);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    out.close();
    if (!out) {
        std::cerr << "make_picture: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
