// SPDX-License-Identifier: MIT
#include "toolkit/graphics/canvas.h"
#include "toolkit/graphics/font_file.h"
#include "toolkit/graphics/text.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <climits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using toolkit::LineHeight;
using toolkit::TextExtent;

TFont FontOf(int pixels)
{
    TFont font;
    font.SetHeight(-pixels);
    return font;
}

// Widths as a full shaping engine lays these lines out with DejaVu Sans and
// NanumGothic, the faces the build installs: Hangul from the Korean face, the space between Hangul words in
// it too, the full stop back in the Latin face, pairs kerned, every advance
// rounded to a whole pixel.
TEST(Text, MeasuresLinesGlyphByGlyphFromTheFallbackFaces)
{
    struct Case {
        const char* text;
        int pixels;
        int width;
    };
    const Case cases[] = {
        { "트랙바를 끌어주세요.", 11, 96 },
        { "트랙바를 끌어주세요.", 14, 125 },
        { "AVATAR Wave To. Yes", 11, 116 },
        { "Resource MAINICON not found.", 14, 216 },
        { "OK", 11, 16 },
        { "", 11, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            TextExtent(FontOf(c.pixels), c.text), (platform::Size { c.width, LineHeight(FontOf(c.pixels)) }));
    }
    EXPECT_EQ(LineHeight(FontOf(11)), 13);
    EXPECT_EQ(LineHeight(FontOf(14)), 16);
}

// A line wider than an int can hold (a long label in a huge font) measures as the widest
// there is, from a width that is short of it by less than one glyph.
TEST(Text, AWidthBeyondTheIntegerLimitSaturates)
{
    TFont font = FontOf(10000);
    int one = TextExtent(font, "W").width;
    ASSERT_GT(one, 0);
    size_t fits = size_t(INT_MAX / one);
    EXPECT_EQ(TextExtent(font, std::string(fits, 'W')).width, int(fits) * one);
    EXPECT_EQ(TextExtent(font, std::string(fits + 1, 'W')).width, INT_MAX);
    EXPECT_EQ(TextExtent(font, std::string(250000, 'W')).width, INT_MAX);
}

TEST(Text, ReadsBrokenUtf8AsReplacementCharactersAndSkipsControls)
{
    TFont font = FontOf(11);
    EXPECT_EQ(TextExtent(font,
                  "a\xff"
                  "b"),
        TextExtent(font,
            "a\xEF\xBF\xBD"
            "b"));
    // Cut short, overlong, a surrogate, beyond U+10FFFF: each byte one replacement character.
    const char* broken[] = { "\xE3\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80" };
    for (const char* text : broken) {
        std::string replacements;
        for (size_t i = 0; text[i]; ++i)
            replacements += "\xEF\xBF\xBD";
        EXPECT_EQ(TextExtent(font, text), TextExtent(font, replacements)) << testing::PrintToString(text);
    }
    EXPECT_EQ(TextExtent(font, "a\tb\n"), TextExtent(font, "ab"));
}

// The pixels a line leaves on white, as a set of (x, y).
std::set<std::pair<int, int>> Ink(const char* text, platform::Point at = { 2, 2 })
{
    std::vector<uint32_t> pixels(160 * 24, 0xFFFFFF);
    {
        TCanvas canvas({ reinterpret_cast<uint8_t*>(pixels.data()), 160, 24, 160 * 4 });
        canvas.ClipTo({ 0, 0, 160, 24 });
        canvas.TextOut(at, toolkit::TextLine(FontOf(11), text));
    }
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 160; ++x) {
            if ((pixels[size_t(y) * 160 + size_t(x)] & 0xFFFFFF) != 0xFFFFFF)
                ink.insert({ x, y });
        }
    }
    return ink;
}

TEST(Text, DrawsInsideItsMeasuredBoxWithRealHangulGlyphs)
{
    const char* caption = "트랙바를 끌어주세요.";
    platform::Size extent = TextExtent(FontOf(11), caption);
    auto ink = Ink(caption);
    ASSERT_FALSE(ink.empty());
    for (auto [x, y] : ink) {
        EXPECT_TRUE(x >= 2 && x < 2 + extent.width && y >= 2 && y < 2 + extent.height) << x << "," << y;
    }
    // A face without Hangul would draw the same missing-glyph box for both.
    EXPECT_NE(Ink("트"), Ink("바"));
}

// Faces are read through a stream of ours; whatever the file, the answer is a
// working face or null, never a crash. The face here is one no text uses: a
// face the text code uses has its size set by cairo.
TEST(FontFile, OpensFacesThroughReadsAndRefusesWhatIsNoFace)
{
    const char* serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    FT_Face face = toolkit::OpenFontFile(serif, 0);
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Serif");
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 11), 0);
    EXPECT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0);
    EXPECT_GT(face->glyph->bitmap.width, 0u);
    EXPECT_EQ(toolkit::OpenFontFile(serif, 0), face) << "opened once";

    EXPECT_EQ(toolkit::OpenFontFile("/nonexistent/face.ttf", 0), nullptr);
    EXPECT_EQ(toolkit::OpenFontFile(ZOOM_PICTURE_PATH, 0), nullptr);
    EXPECT_EQ(toolkit::OpenFontFile(serif, 7), nullptr);
}

#ifndef _WIN32
// Under a limit of open files that leaves room for one more, both faces of the
// caption still draw: the Latin face and the Korean one take turns with it.
TEST(TextDeathTest, EveryFaceServesUnderATightLimitOfOpenFiles)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtimes need descriptors of their own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Every descriptor up to the highest taken, and room for exactly one more.
            int highest = 0;
            for (int fd = 0; fd < 1024; ++fd) {
                if (fcntl(fd, F_GETFD) != -1)
                    highest = fd;
            }
            // The holes below it filled: open takes the lowest free descriptor, which is this one.
            for (int fd = 0; fd < highest; ++fd) {
                if (fcntl(fd, F_GETFD) == -1)
                    open("/dev/null", O_RDONLY);
            }
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = rlim_t(highest + 2);
            setrlimit(RLIMIT_NOFILE, &limit);
            bool right = TextExtent(FontOf(11), "트랙바를 끌어주세요.").width == 96;
            std::_Exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Short of address space or of private writable memory (the data limit), the first measurement
// reports "Out of memory" instead of letting the font configuration's reading crash; with room
// enough it measures.
TEST(TextDeathTest, ATightMemoryLimitIsReportedAsOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more memory than the limits allow";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Limit {
        const char* name;
        int resource;
        int statm_field; // what the limit counts, in pages
    };
    auto measure_with_room = [](Limit limited, rlim_t room) {
        unsigned long fields[6] {};
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm
            || std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &fields[0], &fields[1], &fields[2], &fields[3],
                   &fields[4], &fields[5])
                != 6)
            std::_Exit(20);
        std::fclose(statm);
        rlimit limit;
        limit.rlim_cur = limit.rlim_max
            = rlim_t(fields[limited.statm_field]) * rlim_t(sysconf(_SC_PAGESIZE)) + room;
        setrlimit(limited.resource, &limit);
        try {
            std::_Exit(TextExtent(FontOf(11), "트랙바를 끌어주세요.").width == 96 ? 0 : 1);
        } catch (const std::bad_alloc&) {
            std::_Exit(2);
        }
    };
    for (Limit limited : { Limit { "address space", RLIMIT_AS, 0 }, Limit { "data", RLIMIT_DATA, 5 } }) {
        SCOPED_TRACE(limited.name);
        for (rlim_t megabytes : { 1, 2, 8, 20 })
            EXPECT_EXIT(measure_with_room(limited, megabytes << 20), testing::ExitedWithCode(2), "")
                << megabytes << " MB";
        EXPECT_EXIT(measure_with_room(limited, rlim_t(200) << 20), testing::ExitedWithCode(0), "");
    }
}
#endif

}
