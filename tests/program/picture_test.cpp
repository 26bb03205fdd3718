// SPDX-License-Identifier: MIT
#include "tests/support/headless_app.h"
#include "tests/support/reference_picture.h"
#include "toolkit/core/exception.h"
#include "toolkit/graphics/bitmap.h"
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

using test_support::Block;
using test_support::PictureFile;
using test_support::Reference;

namespace {

// Shows the main window and drags the slider through a few sides, painting each.
void ShowAndZoomThrough(HeadlessApp& app)
{
    Form1->Show();
    app.Process();
    for (int side : { 300, 1000, 20 }) {
        Form1->TrackBar1->SetPosition(side);
        app.Process();
    }
}

TJPEGImage* Jpeg(TImage& image)
{
    return dynamic_cast<TJPEGImage*>(image.Picture().Graphic());
}

TEST(PictureData, TheHeaderIsReadAtLoadAndThePixelsWaitForTheFirstDraw)
{
    HeadlessApp app;
    app.Application().CreateForm(Form1);
    TJPEGImage* jpeg = Jpeg(*Form1->Image1);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 1890);
    EXPECT_EQ(jpeg->Height(), 1065);
    EXPECT_FALSE(jpeg->Grayscale());
    EXPECT_TRUE(jpeg->ProgressiveEncoding());
    EXPECT_EQ(jpeg->DecodedBitmap(), nullptr);
}

class ShownPicture : public testing::Test {
protected:
    explicit ShownPicture(platform::HeadlessOptions options = {})
        : app(options)
        , reference(PictureFile())
    {
        app.Application().CreateForm(Form1);
        Form1->Show();
        // Large enough to show the whole box at every side.
        HeadlessApp::WindowOf(*Form1).ResizeClient({ 1200, 1200 });
        app.Process();
    }

    /// Pixels of the box, at the given side, that differ from the nearest reference.
    int Mismatches(int side)
    {
        Form1->TrackBar1->SetPosition(side);
        app.Process();
        auto& window = HeadlessApp::WindowOf(*Form1);
        int wrong = 0;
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
        return window.PresentedPixel(96 + sx * 1000 / 1890, 160 + sy * 1000 / 1065);
    };
    EXPECT_LT(at(300, 500) & 0xFFFFFF, 0x101010u);
    uint32_t blue = at(1400, 950);
    EXPECT_GT(blue & 0xFF, 180u);
    EXPECT_LT((blue >> 16) & 0xFF, 50u);
}

TEST_F(ShownPicture, PaintsOnlyTheVisiblePartWhenScrolled)
{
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
    EXPECT_GT(mismatches, 0) << "the nearest copy was taken";
    auto& window = HeadlessApp::WindowOf(*Form1);
    EXPECT_NE(window.PresentedPixel(96, 160), toolkit::ColorToRGB(clBtnFace));
    EXPECT_NE(window.PresentedPixel(96 + side - 1, 160 + side - 1), toolkit::ColorToRGB(clBtnFace));
}

// Keeps the header and spoils the scans from `fraction` of the way on: a good start, then garbage and no end.
std::vector<uint8_t> CorruptPictureBlock(double fraction)
{
    std::vector<uint8_t> jpeg = PictureFile();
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
    for (Case c : { Case { "failed before the window shows", 0.3, std::chrono::milliseconds(300) },
             Case { "fails while the window shows", 0.95, std::chrono::milliseconds(0) } }) {
        SCOPED_TRACE(c.what);
        HeadlessApp app;
        app.Application().CreateForm(Form1);
        Form1->Image1->Picture().LoadFromData(CorruptPictureBlock(c.spoiled_from));
        std::vector<std::string> boxes;
        app.AnswerErrorBoxes(boxes);
        std::this_thread::sleep_for(c.shown_after);
        EXPECT_TRUE(boxes.empty()) << "reported before the first paint";
        ShowAndZoomThrough(app);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("JPEG error #", 0), 0u) << boxes[0];
        EXPECT_EQ(HeadlessApp::WindowOf(*Form1).PresentedPixel(100, 165), toolkit::ColorToRGB(clBtnFace));
    }
}

// The paint that fails still leaves the rest of the window drawn and on screen:
// nothing but the failed box asks for a repaint afterwards.
TEST(CorruptPicture, TheWindowAroundTheBoxIsPaintedAsAtANormalStart)
{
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
    Rect picture { 96, 160, 169, 169 };
    int differing = 0;
    for (size_t i = 0; i < normal.size(); ++i) {
        int x = int(i) % width, y = int(i) / width;
        if (!picture.Contains({ x, y }) && failed[i] != normal[i] && differing++ < 5)
            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << failed[i] << ", not " << normal[i];
    }
    EXPECT_EQ(differing, 0);
}

// A window closed before its first paint leaves the decode it started, failing or
// not, without a word; replacing a picture while it decodes takes the new one.
TEST(CorruptPicture, APictureNeverShownIsNeverReported)
{
    for (double spoiled_from : { 0.3, 0.95, 1.0 }) {
        SCOPED_TRACE(spoiled_from);
        std::vector<std::string> boxes;
        {
            HeadlessApp app;
            app.AnswerErrorBoxes(boxes);
            app.Application().CreateForm(Form1);
            Form1->Image1->Picture().LoadFromData(CorruptPictureBlock(spoiled_from));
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
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ShowAPictureThatDoesNotFitInMemory(), testing::ExitedWithCode(0), "");
}

}
