// SPDX-License-Identifier: MIT
#include "tests/support/reference_picture.h"
#include "toolkit/core/exception.h"
#include "toolkit/graphics/bitmap.h"
#include "toolkit/pictures/jpeg_decoder.h"
#include "toolkit/pictures/picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <jpeglib.h>

using test_support::Block;
using test_support::PictureFile;
using test_support::Reference;

namespace {

// A progressive picture of busy colour with the given luma sampling, so every
// scan and every component carries coefficients. Left coarse, its AC
// coefficients lack their last bit, which makes the decoder smooth blocks.
std::vector<uint8_t> EncodeProgressive(int width, int height, int h_samp, int v_samp, bool coarse = false)
{
    // The error manager must be attached before jpeg_create_compress. With the standard manager, a
    // libjpeg error ends the program rather than returning here.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows its own buffer. out and size hold the finished stream only
    // after jpeg_finish_compress, and the buffer is released with std::free below.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after that is set. It also resets
    // the sampling factors and scan script, so the overrides below must come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // Only component 0, the luma, is changed; the two chroma components keep 1x1. With v_samp 2
    // the chroma rows are half the luma's height, and with h_samp 2 half its width.
    info.comp_info[0].h_samp_factor = h_samp;
    info.comp_info[0].v_samp_factor = v_samp;
    // This writes libjpeg's own progressive scan script; the coarse branch below swaps it for
    // coarse_scans.
    jpeg_simple_progression(&info);
    // Each entry is {components in scan, component indexes, Ss, Se, Ah, Al}. The first is one
    // interleaved DC scan of all three components at full precision. Each of the other three sends
    // AC coefficients 1 to 63 of one component with Al 1, and no refinement scan ever sends that
    // last bit.
    jpeg_scan_info coarse_scans[4] = { { 3, { 0, 1, 2, 0 }, 0, 0, 0, 0 } };
    for (int c = 0; c < 3; ++c)
        coarse_scans[c + 1] = { 1, { c, 0, 0, 0 }, 1, 63, 0, 1 };
    // scan_info points at the local array, which lives until jpeg_destroy_compress below.
    if (coarse) {
        info.scan_info = coarse_scans;
        info.num_scans = 4;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    // Each jpeg_write_scanlines call below takes one row and advances next_scanline by one, so the
    // loop visits every row once.
    while (info.next_scanline < info.image_height) {
        int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // The uint8_t casts wrap modulo 256. For example, x 40 on row 0 gives 280, stored as
            // 24, so neighbouring pixels vary sharply and the AC coefficients are non-zero.
            row[3 * x] = uint8_t(x * 7 + y);
            row[3 * x + 1] = uint8_t((x ^ y) * 3);
            // y * 5 - x goes negative near the left edge and wraps. For example, y 0 and x 1 give
            // -1, stored as 255.
            row[3 * x + 2] = uint8_t(y * 5 - x);
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied out before the library's buffer is freed.
    std::vector<uint8_t> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

// The decoder's coefficient rows go back to the system behind the output pass;
// pictures whose components differ in height, and whose arrays span several
// huge pages, must still come out exactly as a plain decode gives them.
TEST(JpegDecoder, DecodesProgressivePicturesOfEverySamplingExactly)
{
    struct Case {
        int width, height, h_samp, v_samp;
        bool coarse;
    };
    // The cases use odd widths and heights, each luma sampling, and one picture much taller than
    // wide. The last two repeat earlier sizes with the coarse scan script.
    for (Case c : { Case { 1890, 1065, 1, 1, false }, Case { 1500, 1300, 2, 2, false },
             Case { 1201, 977, 2, 1, false }, Case { 700, 2300, 1, 2, false },
             Case { 1890, 1065, 1, 1, true }, Case { 1500, 1300, 2, 2, true } }) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.h_samp << "x" << c.v_samp
                                        << (c.coarse ? ", coarse" : ""));
        std::vector<uint8_t> jpeg = EncodeProgressive(c.width, c.height, c.h_samp, c.v_samp, c.coarse);
        // reference.pixels is read row-major below, one entry per pixel at y * width + x, and
        // compared with Bitmap::Pixel as a whole value.
        Reference reference(jpeg);
        // Both homes of the coefficient arrays decode the same pixels.
        for (toolkit::CoefficientMemory memory :
            { toolkit::CoefficientMemory::HugePages, toolkit::CoefficientMemory::Library }) {
            SCOPED_TRACE(
                memory == toolkit::CoefficientMemory::HugePages ? "huge pages" : "libjpeg's memory manager");
            TBitmap bitmap(c.width, c.height);
            // A non-zero code ends the whole test through ASSERT, so later cases are not run.
            ASSERT_EQ(toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap, memory), 0);
            // Mismatches are counted instead of checked one by one, so a wrong picture gives one
            // failure rather than one per pixel.
            size_t wrong = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x)
                    wrong += bitmap.Pixel(x, y) != reference.pixels[size_t(y) * size_t(c.width) + size_t(x)];
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// A decode that is no longer wanted leaves early, from the start or from the middle.
TEST(JpegDecoder, GivesUpWhenAsked)
{
    // The bitmap's size matches this picture; the stored-block test below also expects a width of
    // 1890.
    std::vector<uint8_t> jpeg = PictureFile();
    TBitmap bitmap(1890, 1065);
    // Set before the call, so the decode has to give up from the start.
    std::atomic<bool> give_up { true };
    EXPECT_EQ(
        toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap, toolkit::DefaultCoefficientMemory(), &give_up),
        toolkit::k_decode_given_up);
    // Cleared, the same call must decode fully. This shows that the first result came from the
    // flag and not from the input.
    give_up = false;
    EXPECT_EQ(
        toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap, toolkit::DefaultCoefficientMemory(), &give_up),
        0);
    // The second thread sets the flag while the decode is probably under way. The flag is atomic
    // because both threads touch it.
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        give_up = true;
    });
    int code = toolkit::DecodeJpeg(
        jpeg.data(), jpeg.size(), bitmap, toolkit::DefaultCoefficientMemory(), &give_up);
    asker.join();
    // Either code passes, since the decode may finish within the 2 ms. The check is that a request
    // in the middle still ends in one of these two results.
    EXPECT_TRUE(code == toolkit::k_decode_given_up || code == 0) << code;
}

#ifndef _WIN32
// The reference decoder, ImageMagick, runs on the build machine only.
// A picture in print inks, as print workflows write them: Adobe's inverted
// CMYK, or YCCK, with the APP14 marker that says which.
std::vector<uint8_t> EncodeInks(int width, int height, J_COLOR_SPACE stored)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // jpeg_set_colorspace picks the stored space after the defaults. With JCS_YCCK, libjpeg
    // converts the CMYK input rows; with JCS_CMYK they are stored as given.
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 95, TRUE);
    // Set after jpeg_set_colorspace, so the APP14 marker is written whichever stored space was
    // chosen.
    info.write_Adobe_marker = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 4);
    while (info.next_scanline < info.image_height) {
        int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Inverted inks: 255 is none.
            row[4 * x] = uint8_t(255 - x * 4);
            row[4 * x + 1] = uint8_t(255 - y * 4);
            row[4 * x + 2] = uint8_t(255 - (x + y) * 2);
            row[4 * x + 3] = uint8_t(255 - (x < 32 ? 0 : 80));
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> jpeg(out, out + size);
    std::free(out);
    return jpeg;
}

TEST(JpegDecoder, DecodesPrintInksToTheColoursAnotherDecoderGives)
{
    for (J_COLOR_SPACE stored : { JCS_CMYK, JCS_YCCK }) {
        SCOPED_TRACE(stored == JCS_CMYK ? "CMYK" : "YCCK");
        constexpr int k_side = 64;
        std::vector<uint8_t> jpeg = EncodeInks(k_side, k_side, stored);
        TBitmap bitmap(k_side, k_side);
        // This uses the overload without a memory choice or give-up flag.
        ASSERT_EQ(toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap), 0);
        // ImageMagick's own reading of the file, as 8-bit RGB.
        std::string path = testing::TempDir() + "/inks.jpg";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        // rgb:- makes convert write raw interleaved 8-bit RGB to its standard output with no
        // header, so exactly 64 * 64 * 3 bytes are expected.
        std::string command = "convert " + path + " -depth 8 rgb:-";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<uint8_t> reference(size_t(k_side) * k_side * 3);
        size_t read = std::fread(reference.data(), 1, reference.size(), pipe);
        pclose(pipe);
        // A short read means convert failed or is missing. The pipe is closed before this check,
        // so the ASSERT leaves nothing open.
        ASSERT_EQ(read, reference.size()) << "convert gave no picture";
        int worst = 0;
        for (int y = 0; y < k_side; ++y) {
            for (int x = 0; x < k_side; ++x) {
                // Red is taken from bit 16 upward, green from bits 8 to 15 and blue from the low
                // byte.
                uint32_t ours = bitmap.Pixel(x, y);
                const uint8_t* theirs = &reference[(size_t(y) * k_side + size_t(x)) * 3];
                worst = std::max({ worst, std::abs(int(ours >> 16) - theirs[0]),
                    std::abs(int(ours >> 8 & 0xFF) - theirs[1]), std::abs(int(ours & 0xFF) - theirs[2]) });
            }
        }
        // A difference of up to 2 per channel is allowed between the two decoders' results.
        EXPECT_LE(worst, 2);
    }
}
#endif

TEST(PictureData, ReadsTheStoredBlock)
{
    std::vector<uint8_t> jpeg = PictureFile();
    ASSERT_GT(jpeg.size(), 1000u);
    // Only the file's first two bytes, so the JPEG header is cut short.
    std::vector<uint8_t> header_only(jpeg.begin(), jpeg.begin() + 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        // The message is matched as a substring of the exception's text. An empty message matches
        // any text.
        int width; // 0: no picture; -1: an error
        const char* message;
    };
    const Case cases[] = {
        { "good", Block("TJPEGImage", int32_t(jpeg.size()), jpeg), 1890, "" },
        { "unknown class", Block("TGIFImage", int32_t(jpeg.size()), jpeg), 0, "" },
        { "empty class name", Block("", int32_t(jpeg.size()), jpeg), 0, "" },
        { "empty block", {}, 0, "" },
        { "length 0", Block("TJPEGImage", 0, {}), 0, "" },
        { "negative length", Block("TJPEGImage", -5, jpeg), -1, "negative length" },
        { "length past the end", Block("TJPEGImage", int32_t(jpeg.size() + 1), jpeg), -1, "only" },
        { "class name past the end", { 40, 'T', 'J' }, -1, "shorter than its class name" },
        { "cut inside the length", { 10, 'T', 'J', 'P', 'E', 'G', 'I', 'm', 'a', 'g', 'e', 4, 0 }, -1,
            "ends before" },
        { "not a JPEG", Block("TJPEGImage", 4, { 'G', 'I', 'F', '8' }), -1, "JPEG error #" },
        { "header cut short", Block("TJPEGImage", 2, header_only), -1, "JPEG error #" },
    };
    for (const Case& c : cases) {
        TPicture picture;
        try {
            picture.LoadFromData(c.block);
            // An expected error is mapped to -2, so a case that should throw but returns shows up
            // as a width mismatch.
            EXPECT_EQ(c.width >= 0 ? c.width : -2, picture.Width()) << c.what;
            // A graphic exists only when a picture was decoded, which is when the expected width
            // is positive.
            EXPECT_EQ(picture.Graphic() != nullptr, c.width > 0) << c.what;
        } catch (const Exception& error) {
            EXPECT_EQ(c.width, -1) << c.what << ": " << error.Message();
            EXPECT_NE(error.Message().find(c.message), std::string::npos)
                << c.what << ": " << error.Message();
        }
    }
}

}
