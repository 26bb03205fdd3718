// Inputs the fuzzers once found trouble with, run again through the same
// readers: each must end in success or a clean Exception.

#include "tests/support/headless_app.h"
#include "tests/support/stand_in_form.h"
#include "toolkit/canvas.h"
#include "toolkit/exception.h"
#include "toolkit/form_reader.h"
#include "toolkit/jpeg_image.h"
#include "toolkit/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

void ReadAsDescription(std::span<const uint8_t> input)
{
    test_support::HeadlessApp app;
    test_support::TStandInForm form(&app.Application());
    ReadForm(form, "FUZZ", input);
}

void ReadAsPictureBlock(std::span<const uint8_t> input)
{
    TPicture picture;
    picture.LoadFromData(input);
}

void DrawAsJpeg(std::span<const uint8_t> input)
{
    test_support::HeadlessApp app;
    std::vector<uint8_t> stored(4 + input.size());
    for (int i = 0; i < 4; ++i)
        stored[size_t(i)] = uint8_t(input.size() >> (8 * i));
    std::copy(input.begin(), input.end(), stored.begin() + 4);
    TJPEGImage jpeg;
    jpeg.ReadData(stored);
    std::vector<uint32_t> pixels(64 * 48);
    TCanvas canvas({ reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 4 }, { 0, 0, 64, 48 }, 24);
    jpeg.Draw(canvas, { 0, 0, 64, 48 });
}

TEST(FuzzRegressions, EndInSuccessOrACleanError)
{
    const std::pair<std::string_view, void (*)(std::span<const uint8_t>)> readers[] = {
        { "form_reader-", ReadAsDescription },
        { "picture_data-", ReadAsPictureBlock },
        { "jpeg-", DrawAsJpeg },
    };
    int ran = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZOOM_FUZZ_REGRESSIONS)) {
        std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> input { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        for (const auto& [prefix, read] : readers) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            ++ran;
            try {
                read(input);
            } catch (const Exception&) {
            }
        }
    }
    EXPECT_GT(ran, 0) << "no regression inputs in " << ZOOM_FUZZ_REGRESSIONS;
}

}
