// SPDX-License-Identifier: MIT
#include "tests/support/headless_app.h"
#include "toolkit/core/exception.h"
#include "toolkit/graphics/bitmap.h"
#include "toolkit/pictures/jpeg_decoder.h"
#include "toolkit/pictures/jpeg_image.h"
#include "toolkit/pictures/picture.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <jpeglib.h>

namespace Key = platform::Key;
using test_support::HeadlessApp;

namespace {

// Reads the whole picture file as bytes. A file that does not open gives an empty vector, which
// ReadsTheStoredBlock catches with its size check.
std::vector<uint8_t> PictureFile()
{
    std::ifstream in(ZOOM_PICTURE_PATH, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Lays out a stored picture block: one byte giving the class-name length, the name, a 32-bit
// little-endian length, then the bytes. The length is written as given, not taken from bytes, so
// cases can claim more or fewer bytes than follow. Block("TJPEGImage", 4, {'G','I','F','8'}) is 1
// + 10 + 4 + 4 = 19 bytes.
std::vector<uint8_t> Block(std::string_view class_name, int32_t length, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> block;
    block.push_back(uint8_t(class_name.size()));
    for (char c : class_name)
        block.push_back(uint8_t(c));
    // Going through uint32_t keeps a negative length's two's-complement bytes: -5 is written FB FF
    // FF FF.
    for (int shift : { 0, 8, 16, 24 })
        block.push_back(uint8_t(uint32_t(length) >> shift));
    block.insert(block.end(), bytes.begin(), bytes.end());
    return block;
}

// The picture decoded here, apart from the program, as rows of 0xRRGGBB.
struct Reference {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    // Decodes with libjpeg directly, using float DCT and block smoothing, into RGB. The exact
    // comparisons in the sampling test hold only while DecodeJpeg makes the same choices.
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
        // Reads one scanline at a time into a reused row and packs each three bytes to 0xRRGGBB in
        // row order, so pixel (x, y) lands at y * width + x.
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
        // Maps the centre of the box pixel into the source and truncates. At width 1890 and side
        // 1000, x = 0 gives 0.945, so column 0, and x = 999 gives 1889.055, so column 1889.
        // Because x is below side, sx always stays below width.
        int sx = int((x + 0.5) * width / side), sy = int((y + 0.5) * height / side);
        return pixels[size_t(sy) * size_t(width) + size_t(sx)];
    }
};

// A progressive picture of busy colour with the given luma sampling, so every
// scan and every component carries coefficients. Left coarse, its AC
// coefficients lack their last bit, which makes the decoder smooth blocks.
std::vector<uint8_t> EncodeProgressive(int width, int height, int h_samp, int v_samp, bool coarse = false)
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
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // Only the first component's sampling is set. The chroma components keep the factors
    // jpeg_set_defaults gave them, so 2x2 or 1x2 makes the components differ in height.
    info.comp_info[0].h_samp_factor = h_samp;
    info.comp_info[0].v_samp_factor = v_samp;
    jpeg_simple_progression(&info);
    // The coarse script is one DC scan of all three components (spectral range 0 to 0). Then each
    // component gets one AC scan of 1 to 63 at Ah 0, Al 1: the first successive-approximation
    // pass, with no refinement scan after it.
    jpeg_scan_info coarse_scans[4] = { { 3, { 0, 1, 2, 0 }, 0, 0, 0, 0 } };
    for (int c = 0; c < 3; ++c)
        coarse_scans[c + 1] = { 1, { c, 0, 0, 0 }, 1, 63, 0, 1 };
    // jpeg_simple_progression has already built a full script; the coarse one replaces it here.
    if (coarse) {
        info.scan_info = coarse_scans;
        info.num_scans = 4;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // The channels come from x and y and wrap through the uint8_t cast, so neighbouring
            // pixels differ and the blocks carry many non-zero coefficients.
            row[3 * x] = uint8_t(x * 7 + y);
            row[3 * x + 1] = uint8_t((x ^ y) * 3);
            row[3 * x + 2] = uint8_t(y * 5 - x);
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest hands back a buffer allocated with malloc, so it is copied out and then freed.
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
    // Covers sampling 1x1, 2x2, 2x1 and 1x2. Sizes such as 1201 x 977 leave partial blocks at the
    // right and bottom edges. The first two cases appear again in coarse form.
    for (Case c : { Case { 1890, 1065, 1, 1, false }, Case { 1500, 1300, 2, 2, false },
             Case { 1201, 977, 2, 1, false }, Case { 700, 2300, 1, 2, false },
             Case { 1890, 1065, 1, 1, true }, Case { 1500, 1300, 2, 2, true } }) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.h_samp << "x" << c.v_samp
                                        << (c.coarse ? ", coarse" : ""));
        std::vector<uint8_t> jpeg = EncodeProgressive(c.width, c.height, c.h_samp, c.v_samp, c.coarse);
        Reference reference(jpeg);
        // Both homes of the coefficient arrays decode the same pixels.
        for (toolkit::CoefficientMemory memory :
            { toolkit::CoefficientMemory::HugePages, toolkit::CoefficientMemory::Library }) {
            SCOPED_TRACE(
                memory == toolkit::CoefficientMemory::HugePages ? "huge pages" : "libjpeg's memory manager");
            TBitmap bitmap(c.width, c.height);
            // A return of 0 means success. The bitmap must already have the picture's size.
            ASSERT_EQ(toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap, memory), 0);
            size_t wrong = 0;
            for (int y = 0; y < c.height; ++y) {
                // Wrong pixels are counted instead of failing on each, so a bad decode gives one
                // message.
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
    std::vector<uint8_t> jpeg = PictureFile();
    TBitmap bitmap(1890, 1065);
    // The flag is already set, so the decode must return k_decode_given_up instead of finishing.
    std::atomic<bool> give_up { true };
    EXPECT_EQ(
        toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap, toolkit::DefaultCoefficientMemory(), &give_up),
        toolkit::k_decode_given_up);
    // With the flag cleared, the same call decodes the whole picture.
    give_up = false;
    EXPECT_EQ(
        toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap, toolkit::DefaultCoefficientMemory(), &give_up),
        0);
    // Sets the flag about 2 ms into the third decode. Whether that lands before the decode ends
    // depends on timing, so either result passes, but no other code does.
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        give_up = true;
    });
    int code = toolkit::DecodeJpeg(
        jpeg.data(), jpeg.size(), bitmap, toolkit::DefaultCoefficientMemory(), &give_up);
    // Joined before the check, since the thread still refers to give_up.
    asker.join();
    EXPECT_TRUE(code == toolkit::k_decode_given_up || code == 0) << code;
}

// Shows the main window and drags the slider through a few sides, painting each.
void ShowAndZoomThrough(HeadlessApp& app)
{
    Form1->Show();
    app.Process();
    // Each new side is followed by Process, so every side is painted before the next is set.
    for (int side : { 300, 1000, 20 }) {
        Form1->TrackBar1->SetPosition(side);
        app.Process();
    }
}

TJPEGImage* Jpeg(TImage& image)
{
    // Null when the picture holds no graphic or a graphic of another class; callers assert on it.
    return dynamic_cast<TJPEGImage*>(image.Picture().Graphic());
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
    // The input is CMYK in both cases; jpeg_set_colorspace decides whether the file stores it as
    // CMYK or converts it to YCCK.
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 95, TRUE);
    // The APP14 marker tells a decoder which transform is stored.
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
            // The fourth channel steps at x = 32, which gives one ink a sharp edge.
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
        ASSERT_EQ(toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), bitmap), 0);
        // ImageMagick's own reading of the file, as 8-bit RGB.
        std::string path = testing::TempDir() + "/inks.jpg";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        // convert writes raw 8-bit RGB to standard output, three bytes a pixel in row order, which
        // matches the indexing of reference below.
        std::string command = "convert " + path + " -depth 8 rgb:-";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<uint8_t> reference(size_t(k_side) * k_side * 3);
        // A missing convert or a failed run gives fewer bytes. The assert below stops the test
        // before garbage is compared.
        size_t read = std::fread(reference.data(), 1, reference.size(), pipe);
        pclose(pipe);
        ASSERT_EQ(read, reference.size()) << "convert gave no picture";
        int worst = 0;
        for (int y = 0; y < k_side; ++y) {
            for (int x = 0; x < k_side; ++x) {
                uint32_t ours = bitmap.Pixel(x, y);
                const uint8_t* theirs = &reference[(size_t(y) * k_side + size_t(x)) * 3];
                worst = std::max({ worst, std::abs(int(ours >> 16) - theirs[0]),
                    std::abs(int(ours >> 8 & 0xFF) - theirs[1]), std::abs(int(ours & 0xFF) - theirs[2]) });
            }
        }
        // The worst difference over every pixel and channel may be at most two levels apart
        // between the two decoders' colour conversions.
        EXPECT_LE(worst, 2);
    }
}
#endif

TEST(PictureData, ReadsTheStoredBlock)
{
    test_support::HeadlessApp app;
    std::vector<uint8_t> jpeg = PictureFile();
    ASSERT_GT(jpeg.size(), 1000u);
    // Only the start-of-image marker, FF D8: a header that ends at once.
    std::vector<uint8_t> header_only(jpeg.begin(), jpeg.begin() + 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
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
            // An error case that does not throw fails here, since -2 never equals a width.
            EXPECT_EQ(c.width >= 0 ? c.width : -2, picture.Width()) << c.what;
            // A graphic is held exactly when a positive width is expected. An unknown class, an
            // empty name or a zero length leave none.
            EXPECT_EQ(picture.Graphic() != nullptr, c.width > 0) << c.what;
        } catch (const Exception& error) {
            // Only the error cases may throw, and the message must contain the case's fragment.
            EXPECT_EQ(c.width, -1) << c.what << ": " << error.Message();
            EXPECT_NE(error.Message().find(c.message), std::string::npos)
                << c.what << ": " << error.Message();
        }
    }
}

TEST(PictureData, TheHeaderIsReadAtLoadAndThePixelsWaitForTheFirstDraw)
{
    HeadlessApp app;
    app.Application().CreateForm(Form1);
    // Creating the form already loads its picture, so the JPEG is there before anything is shown.
    TJPEGImage* jpeg = Jpeg(*Form1->Image1);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 1890);
    EXPECT_EQ(jpeg->Height(), 1065);
    EXPECT_FALSE(jpeg->Grayscale());
    EXPECT_TRUE(jpeg->ProgressiveEncoding());
    // The form is never shown here, so nothing has drawn the picture.
    EXPECT_EQ(jpeg->DecodedBitmap(), nullptr);
}

class ShownPicture : public testing::Test {
protected:
    // The options pass to the headless app; PaletteDisplay uses them for an 8-bit depth.
    explicit ShownPicture(platform::HeadlessOptions options = {})
        : app(options)
        , reference(PictureFile())
    {
        app.Application().CreateForm(Form1);
        Form1->Show();
        // Large enough to show the whole box at every side.
        HeadlessApp::WindowOf(*Form1).ResizeClient({ 1200, 1200 });
        // With the client at 1200 x 1200 and the box at (96, 160), a side of 1000 ends at 1096 and
        // 1160, inside the window. Process then paints the window at its starting side.
        app.Process();
    }

    /// Pixels of the box, at the given side, that differ from the nearest reference.
    int Mismatches(int side)
    {
        Form1->TrackBar1->SetPosition(side);
        app.Process();
        auto& window = HeadlessApp::WindowOf(*Form1);
        int wrong = 0;
        // Compares every box pixel with the reference's nearest source pixel at the same side,
        // reading the presented window at the box's offset.
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                wrong += window.PresentedPixel(96 + x, 160 + y) != reference.Nearest(x, y, side);
        }
        return wrong;
    }

    HeadlessApp app;
    Reference reference;
};

TEST_F(ShownPicture, IsDecodedOnceOnItsFirstAppearance)
{
    TJPEGImage* jpeg = Jpeg(*Form1->Image1);
    const TBitmap* bitmap = jpeg->DecodedBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 1890);
    EXPECT_EQ(bitmap->Height(), 1065);
    // Sides in no order, small and large, each one painted. The bitmap pointer must stay the one
    // from the first paint.
    for (int side : { 10, 500, 1000, 37, 169 }) {
        Form1->TrackBar1->SetPosition(side);
        app.Process();
        EXPECT_EQ(jpeg->DecodedBitmap(), bitmap) << "decoded again at side " << side;
    }
}

TEST_F(ShownPicture, FillsTheWholeBoxWithTheNearestSourcePixels)
{
    for (int side : { 10, 169, 1000 })
        EXPECT_EQ(Mismatches(side), 0) << "side " << side;
    // Known places of the picture, at 1000: the black field, the frame line, the blue end of the gradient.
    auto& window = HeadlessApp::WindowOf(*Form1);
    auto at = [&](int sx, int sy) {
        // Maps a source point to the window at side 1000: (300, 500) lands at 96 + 158, 160 + 469,
        // that is (254, 629).
        return window.PresentedPixel(96 + sx * 1000 / 1890, 160 + sy * 1000 / 1065);
    };
    EXPECT_LT(at(300, 500) & 0xFFFFFF, 0x101010u);
    uint32_t blue = at(1400, 950);
    EXPECT_GT(blue & 0xFF, 180u);
    EXPECT_LT((blue >> 16) & 0xFF, 50u);
}

TEST_F(ShownPicture, PaintsOnlyTheVisiblePartWhenScrolled)
{
    // The window is smaller than the box at 1000 and scrolled 300 across and 400 down. Window
    // point (x, y) then shows box pixel (x + 300 - 96, y + 400 - 160), so (0, 0) shows (204, 240).
    HeadlessApp::WindowOf(*Form1).ResizeClient({ 480, 450 });
    Form1->TrackBar1->SetPosition(1000);
    Form1->HorzScrollBar().SetPosition(300);
    Form1->VertScrollBar().SetPosition(400);
    app.Process();
    auto& window = HeadlessApp::WindowOf(*Form1);
    for (auto [x, y] : { std::pair { 0, 0 }, { 200, 100 }, { 462, 432 } })
        EXPECT_EQ(window.PresentedPixel(x, y), reference.Nearest(x + 300 - 96, y + 400 - 160, 1000))
            << x << "," << y;
}

class PaletteDisplay : public ShownPicture {
protected:
    PaletteDisplay()
        : ShownPicture({ .depth = 8 })
    {
    }
};

TEST_F(PaletteDisplay, AveragesSourcePixels)
{
    int side = 169;
    int mismatches = Mismatches(side);
    // At 8-bit depth some pixels must differ from the nearest copy; any difference shows that the
    // nearest copy was not used.
    EXPECT_GT(mismatches, 0) << "the nearest copy was taken";
    auto& window = HeadlessApp::WindowOf(*Form1);
    // Both corners of the box at side 169, (96, 160) and (264, 328), differ from the button face,
    // so the averaged picture reaches the box's edges.
    EXPECT_NE(window.PresentedPixel(96, 160), toolkit::ColorToRGB(clBtnFace));
    EXPECT_NE(window.PresentedPixel(96 + side - 1, 160 + side - 1), toolkit::ColorToRGB(clBtnFace));
}

// Keeps the header and spoils the scans from `fraction` of the way on: a good start, then garbage and no end.
std::vector<uint8_t> CorruptPictureBlock(double fraction)
{
    std::vector<uint8_t> jpeg = PictureFile();
    // Keeps the first part of the file, at 0.3 the first 30 percent, then appends 4000 bytes of
    // 0xFF and no end marker.
    std::vector<uint8_t> corrupt(jpeg.begin(), jpeg.begin() + ptrdiff_t(double(jpeg.size()) * fraction));
    corrupt.insert(corrupt.end(), 4000, 0xFF);
    return Block("TJPEGImage", int32_t(corrupt.size()), corrupt);
}

// The decode runs from the reading of the picture on; wherever it fails, before
// the window is shown or while it is, the first paint reports it once.
TEST(CorruptPicture, IsReportedOnceAtTheFirstPaintAndThenLeftBlank)
{
    struct Case {
        const char* what;
        double spoiled_from;
        std::chrono::milliseconds shown_after;
    };
    // At 0.3 with a 300 ms wait, the decode that starts at loading has time to fail before the
    // window shows. At 0.95 with no wait, it is still running when the window shows.
    for (Case c : { Case { "failed before the window shows", 0.3, std::chrono::milliseconds(300) },
             Case { "fails while the window shows", 0.95, std::chrono::milliseconds(0) } }) {
        SCOPED_TRACE(c.what);
        HeadlessApp app;
        app.Application().CreateForm(Form1);
        Form1->Image1->Picture().LoadFromData(CorruptPictureBlock(c.spoiled_from));
        std::vector<std::string> boxes;
        app.AnswerErrorBoxes(boxes);
        std::this_thread::sleep_for(c.shown_after);
        // Nothing may be reported while the window has not been shown.
        EXPECT_TRUE(boxes.empty()) << "reported before the first paint";
        ShowAndZoomThrough(app);
        ASSERT_EQ(boxes.size(), 1u);
        // rfind at position 0 only tests whether the message starts with the prefix.
        EXPECT_EQ(boxes[0].rfind("JPEG error #", 0), 0u) << boxes[0];
        // A point inside the box at its starting side keeps the button face colour, so the box is
        // left blank.
        EXPECT_EQ(HeadlessApp::WindowOf(*Form1).PresentedPixel(100, 165), toolkit::ColorToRGB(clBtnFace));
    }
}

// The paint that fails still leaves the rest of the window drawn and on screen:
// nothing but the failed box asks for a repaint afterwards.
TEST(CorruptPicture, TheWindowAroundTheBoxIsPaintedAsAtANormalStart)
{
    // Starts a fresh app, with or without the broken picture. It returns every presented client
    // pixel, together with the client width needed to index them.
    auto presented_start = [](bool corrupt, std::vector<std::string>& boxes) {
        HeadlessApp app;
        app.Application().CreateForm(Form1);
        if (corrupt)
            Form1->Image1->Picture().LoadFromData(CorruptPictureBlock(0.3));
        app.AnswerErrorBoxes(boxes);
        Form1->Show();
        app.Process();
        // The box is answered inside that paint; the focus it hands back is handled here.
        app.Process();
        const platform::HeadlessWindow& window = HeadlessApp::WindowOf(*Form1);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < Form1->ClientHeight(); ++y) {
            for (int x = 0; x < Form1->ClientWidth(); ++x)
                pixels.push_back(window.PresentedPixel(x, y));
        }
        return std::pair { pixels, Form1->ClientWidth() };
    };
    std::vector<std::string> boxes;
    auto [normal, width] = presented_start(false, boxes);
    ASSERT_TRUE(boxes.empty());
    auto [failed, failed_width] = presented_start(true, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(failed.size(), normal.size());
    // The box at its starting side, 169 wide at (96, 160); only pixels outside it must match.
    Rect picture { 96, 160, 169, 169 };
    int differing = 0;
    for (size_t i = 0; i < normal.size(); ++i) {
        int x = int(i) % width, y = int(i) / width;
        // Every difference is counted, but only the first five are reported.
        if (!picture.Contains({ x, y }) && failed[i] != normal[i] && differing++ < 5)
            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << failed[i] << ", not " << normal[i];
    }
    EXPECT_EQ(differing, 0);
}

// A window closed before its first paint leaves the decode it started, failing or
// not, without a word; replacing a picture while it decodes takes the new one.
TEST(CorruptPicture, APictureNeverShownIsNeverReported)
{
    // 0.3 and 0.95 spoil the file partway; 1.0 keeps the whole file and only appends the 0xFF run.
    for (double spoiled_from : { 0.3, 0.95, 1.0 }) {
        SCOPED_TRACE(spoiled_from);
        // Declared outside the block, so the recorded boxes are read after the app is destroyed.
        std::vector<std::string> boxes;
        {
            HeadlessApp app;
            app.AnswerErrorBoxes(boxes);
            app.Application().CreateForm(Form1);
            Form1->Image1->Picture().LoadFromData(CorruptPictureBlock(spoiled_from));
            // A second load while the first may still be decoding.
            Form1->Image1->Picture().LoadFromData(CorruptPictureBlock(spoiled_from));
        }
        EXPECT_TRUE(boxes.empty());
    }
}

}

namespace {

// The picture claims 8000 x 8000 pixels, and the memory for them is not there.
void ShowAPictureThatDoesNotFitInMemory()
{
    HeadlessApp app;
    app.Application().CreateForm(Form1);
    std::vector<uint8_t> jpeg = PictureFile();
    // Finds the first progressive start-of-frame marker, FF C2. After it come a two-byte length
    // and a one-byte precision, then the height at i + 5 and the width at i + 7, both big-endian.
    // 8000 is written as the bytes 31 and 64. The i + 8 bound keeps every write inside the file.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + 5] = 8000 >> 8, jpeg[i + 6] = 8000 & 0xFF, jpeg[i + 7] = 8000 >> 8,
                     jpeg[i + 8] = 8000 & 0xFF;
            break;
        }
    }
#ifndef _WIN32
    // Before the picture is read, which is when its decode starts.
    rlimit limit { 64 << 20, 64 << 20 };
    // Reads the first statm field, the program's size in pages, and allows 64 MB more address
    // space. 8000 x 8000 is 64,000,000 pixels, more than that room at any pixel size above one
    // byte.
    std::ifstream status("/proc/self/statm");
    long pages = 0;
    status >> pages;
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * 4096 + (64 << 20);
    setrlimit(RLIMIT_AS, &limit);
#endif
    Form1->Image1->Picture().LoadFromData(Block("TJPEGImage", int32_t(jpeg.size()), jpeg));

    std::vector<std::string> boxes;
    app.AnswerErrorBoxes(boxes);
    ShowAndZoomThrough(app);
    // _Exit ends the death-test child without running destructors. The exit code is 0 only for
    // exactly one "Out of memory." box; otherwise it is 10 plus the number of boxes, which tells
    // how many came.
    std::_Exit(boxes.size() == 1 && boxes[0] == "Out of memory." ? 0 : 10 + int(boxes.size()));
}

TEST(CorruptPictureDeathTest, APictureThatDoesNotFitInMemoryIsReportedOnce)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves far more address space than the limit allows";
#endif
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no address-space limit (setrlimit) to run out of";
#endif
    // The limit is set inside the death-test child, so later tests keep the parent's limit. The
    // threadsafe style starts that child by running the test binary again.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ShowAPictureThatDoesNotFitInMemory(), testing::ExitedWithCode(0), "");
}

}
