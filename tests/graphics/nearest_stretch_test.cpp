// SPDX-License-Identifier: MIT
// Every row copy path this processor runs gives the plain path's pixels, over widths, scales,
// offsets into the source and clips.

#include "toolkit/graphics/bitmap.h"
#include "toolkit/graphics/nearest_row_copy.h"
#include "toolkit/graphics/stretch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using toolkit::RowCopyPath;

// Indexes the names by the enum's integer value, so the array must list the paths in the same
// order as RowCopyPath.
std::string NameOf(RowCopyPath path)
{
    const char* names[] = { "plain", "unrolled", "ssse3", "avx2", "avx512vbmi" };
    return names[int(path)];
}

// The source column of each target column from `first` on, for a row of `source` pixels shown `dest` wide.
std::vector<uint32_t> Columns(int64_t source, int64_t dest, int64_t first, int64_t count)
{
    std::vector<uint32_t> columns;
    // Each entry is the byte offset of the source pixel under the centre of target column d, at
    // three bytes a pixel. For 1890 shown 1000 wide, d = 0 gives 1 * 1890 / 2000 = 0, so offset 0.
    // d = 1 gives 5670 / 2000 = 2, so offset 6. d = 999 gives pixel 1889, so offset 5667.
    for (int64_t d = first; d < first + count; ++d)
        columns.push_back(uint32_t((2 * d + 1) * source / (2 * dest) * 3));
    return columns;
}

// For a given seed the bytes are always the same, so a failing case repeats. Each byte is the low
// eight bits of one generator draw.
std::vector<uint8_t> RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

TEST(NearestRowCopy, EveryPathCopiesAsThePlainOneAtEveryWidthAndScale)
{
    struct Case {
        int source; // pixels in the source row
        int dest; // the row's width stretched
        int first; // the first target column copied
        int count; // target columns copied
    };
    // The cases run from a one-pixel row up. The ratios go from enlarging (1 to 40) through about
    // 1:1 to more than 4:1 (1890 to 420). Some runs start past column 0, so no path can take the
    // first offset to be zero.
    std::vector<Case> cases = {
        { 1, 1, 0, 1 },
        { 1, 40, 0, 40 },
        { 3, 1, 0, 1 },
        { 10, 1000, 0, 1000 },
        { 100, 100, 0, 100 },
        { 1890, 1000, 0, 1000 },
        { 1890, 999, 0, 999 },
        { 1890, 1000, 520, 480 },
        { 1890, 1000, 3, 17 },
        { 1890, 700, 0, 700 },
        { 1890, 540, 1, 539 },
        { 1890, 480, 0, 480 },
        { 1890, 420, 0, 420 },
        { 1890, 169, 0, 169 },
        { 64, 63, 0, 63 },
        { 64, 33, 0, 33 },
        { 42, 16, 0, 16 },
        { 43, 16, 0, 16 },
        { 21, 16, 0, 16 },
        { 22, 8, 0, 8 },
        { 6, 4, 0, 4 },
        { 7, 4, 0, 4 },
        { 1000, 1000, 1, 999 },
    };
    // Short and uneven counts at a single scale, so a path that copies several columns at a time
    // also meets leftover columns at the end of a run.
    for (int count : { 2, 3, 5, 7, 9, 15, 31, 65 })
        cases.push_back({ 1890, 1000, 0, count });
    // Collects the path each copy reports through Path(). The check after the loop compares these
    // with the supported list.
    std::set<RowCopyPath> taken;
    for (const Case& c : cases) {
        std::vector<uint32_t> columns = Columns(c.source, c.dest, c.first, c.count);
        // Three bytes a pixel, as Columns assumes: at 1890 pixels the last offset 5667 plus a
        // four-byte read ends at 5671, the extra byte.
        size_t row_bytes = size_t(c.source) * 3;
        // One byte more, as the bitmap has: the plain path reads each pixel as four bytes.
        std::vector<uint8_t> row = RandomBytes(row_bytes + 1, unsigned(c.source * 7919 + c.count));
        std::vector<uint32_t> expected(columns.size());
        // The plain path's output is the reference that every other path must match exactly.
        toolkit::NearestRowCopy(columns, row_bytes, RowCopyPath::Plain).Copy(row.data(), expected.data());
        for (RowCopyPath path : toolkit::SupportedRowCopyPaths()) {
            SCOPED_TRACE(NameOf(path) + ", " + std::to_string(c.source) + " shown " + std::to_string(c.dest)
                + " wide, columns " + std::to_string(c.first) + " + " + std::to_string(c.count));
            toolkit::NearestRowCopy copy(columns, row_bytes, path);
            taken.insert(copy.Path());
            // One slot more than the columns, holding a sentinel. A path that writes past its
            // count is caught by the next check, before the slot is dropped.
            std::vector<uint32_t> out(columns.size() + 1, 0xDEADBEEF);
            copy.Copy(row.data(), out.data());
            EXPECT_EQ(out.back(), 0xDEADBEEF) << "written past the row";
            out.pop_back();
            EXPECT_EQ(out, expected);
        }
    }
    // The table holds a scale each path takes, or it tests nothing on that path.
    for (RowCopyPath path : toolkit::SupportedRowCopyPaths())
        EXPECT_TRUE(taken.contains(path)) << NameOf(path) << " never taken";
}

TEST(NearestStretch, EveryPathDrawsThePlainPathsPixelsInsideTheClipOnly)
{
    struct Case {
        const char* what;
        int source_width, source_height;
        platform::Rect dest, clip;
        int target_width, target_height, stride_pixels;
    };
    const Case cases[] = {
        { "the picture into its box", 1890, 1065, { 0, 0, 1000, 1000 }, { 0, 0, 1000, 1000 }, 1000, 1000,
            1000 },
        { "a part a window shows", 1890, 1065, { -300, -200, 1000, 1000 }, { 0, 0, 480, 450 }, 480, 450,
            480 },
        { "clipped on all sides, a padded stride", 1890, 1065, { 5, 3, 999, 998 }, { 17, 9, 611, 700 }, 1030,
            1010, 1037 },
        { "taller than the source: rows repeat", 1890, 1065, { 0, 0, 1000, 1500 }, { 0, 0, 1000, 1500 }, 1000,
            1500, 1000 },
        { "one pixel source", 1, 1, { 2, 2, 37, 5 }, { 0, 0, 64, 64 }, 64, 64, 64 },
        { "one column wide", 301, 7, { 0, 0, 1, 7 }, { 0, 0, 1, 7 }, 1, 7, 3 },
        { "a box past the target's edge", 600, 400, { 50, 40, 300, 300 }, { 0, 0, 200, 200 }, 200, 200, 203 },
        { "a small box", 1890, 1065, { 0, 0, 169, 169 }, { 0, 0, 169, 169 }, 169, 169, 169 },
    };
    for (const Case& c : cases) {
        TBitmap source(c.source_width, c.source_height);
        // One random source per case, with a fixed seed, shared by the plain draw and every other
        // draw, so only the path differs between them.
        std::vector<uint8_t> bytes = RandomBytes(source.Stride() * size_t(c.source_height) + 1, 17);
        std::memcpy(source.Row(0), bytes.data(), bytes.size());
        // Each draw gets a fresh target, so no path sees another's output.
        auto draw = [&](RowCopyPath path) {
            // Bytes outside the clip, and the unused top byte, start as neither black nor a colour.
            std::vector<uint32_t> pixels(size_t(c.stride_pixels) * size_t(c.target_height), 0xA5A5A5A5);
            // The stride is given in bytes, four a pixel. With stride_pixels above target_width,
            // as 1037 against 1030, the row padding is compared too, so a path that treats it
            // differently from the plain one fails.
            platform::PixelBuffer target { reinterpret_cast<uint8_t*>(pixels.data()), c.target_width,
                c.target_height, c.stride_pixels * 4 };
            toolkit::StretchNearest(source, target, c.dest, c.clip, path);
            return pixels;
        };
        // Drawn once per case; every supported path, the plain one included, is compared against
        // it.
        std::vector<uint32_t> expected = draw(RowCopyPath::Plain);
        for (RowCopyPath path : toolkit::SupportedRowCopyPaths()) {
            SCOPED_TRACE(std::string(c.what) + ", " + NameOf(path));
            std::vector<uint32_t> pixels = draw(path);
            ASSERT_EQ(pixels.size(), expected.size());
            size_t differing = 0, first = 0;
            // Walks from the end down, so first ends as the lowest differing index. The report
            // then names the topmost, leftmost wrong pixel, split into column and row by the
            // stride.
            for (size_t i = pixels.size(); i-- > 0;) {
                if (pixels[i] != expected[i])
                    ++differing, first = i;
            }
            EXPECT_EQ(differing, 0u) << "first at pixel " << first % size_t(c.stride_pixels) << ", row "
                                     << first / size_t(c.stride_pixels);
        }
    }
}

}
