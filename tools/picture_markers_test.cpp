// SPDX-License-Identifier: MIT
// Checks the committed picture's JPEG structure by walking its segments directly, and that the
// generator still reproduces it exactly.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Second bytes of the JPEG markers the walker and the tests look for; in a stream each marker is
// 0xFF followed by one of these.
constexpr std::uint8_t k_soi = 0xd8;
constexpr std::uint8_t k_eoi = 0xd9;
constexpr std::uint8_t k_sos = 0xda;
constexpr std::uint8_t k_app0 = 0xe0;
constexpr std::uint8_t k_app2 = 0xe2;
constexpr std::uint8_t k_app12 = 0xec;
constexpr std::uint8_t k_app14 = 0xee;
constexpr std::uint8_t k_sof2 = 0xc2;

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// One marker segment as found by WalkSegments. The payload views into the walked buffer, so it
// stays valid only while that buffer lives. SOI and EOI get an empty payload.
struct Segment {
    std::uint8_t marker { 0 };
    std::size_t offset { 0 }; // of the marker's 0xFF byte
    ByteSpan payload; // the bytes after the length field
};

// Result of WalkSegments. The segments are in stream order. A non-empty error means the walk
// stopped early: segments then holds only what was read before the fault, and end stays 0.
struct Walk {
    std::vector<Segment> segments;
    std::size_t end { 0 }; // offset just past EOI
    std::string error;
};

// Reads count bytes starting at at as an unsigned big-endian number; e.g. 0x04 0x29 gives 1065. It
// does no bounds check, so callers check the span length first, and count must be at most 4.
std::uint32_t BigEndian(ByteSpan bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// An empty prefix matches any span, which lets Segments select by marker alone. Embedded NULs
// count, so identifiers ending in zero are passed with explicit lengths.
bool StartsWith(ByteSpan bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Restart markers stand alone with no length field and may appear inside entropy-coded data.
bool IsRestart(std::uint8_t marker)
{
    return marker >= 0xd0 && marker <= 0xd7;
}

// Splits a JPEG stream into marker segments, skipping entropy-coded data after each SOS. Every
// read is checked against the buffer; a malformed stream yields an error instead of a crash.
Walk WalkSegments(ByteSpan data)
{
    Walk walk;
    // Records the message with its offset and returns a copy of the partial walk, so each exit
    // below is a single return.
    auto fail = [&walk](std::string message, std::size_t at) {
        walk.error = message + " at offset " + std::to_string(at);
        return walk;
    };
    // The stream must open with FF D8. SOI is recorded at offset 0 with no payload.
    if (data.size() < 2 || data[0] != 0xff || data[1] != k_soi)
        return fail("no SOI", 0);
    walk.segments.push_back({ k_soi, 0, {} });

    std::size_t pos = 2;
    for (;;) {
        // Between segments the next byte must be 0xFF; anything else means a length field or a
        // scan boundary was wrong.
        if (pos >= data.size() || data[pos] != 0xff)
            return fail("expected a marker", pos);
        const std::size_t offset = pos;
        // A run of 0xFF fill bytes before the marker code is skipped; offset keeps the first of
        // them.
        while (pos < data.size() && data[pos] == 0xff)
            ++pos;
        if (pos >= data.size())
            return fail("truncated marker", offset);
        const std::uint8_t marker = data[pos++];
        // EOI ends the walk at once. end lets a caller detect trailing bytes, as the first test
        // does.
        if (marker == k_eoi) {
            walk.segments.push_back({ marker, offset, {} });
            walk.end = pos;
            return walk;
        }
        if (marker == k_soi || IsRestart(marker) || marker == 0x00 || marker == 0x01)
            return fail("unexpected standalone marker", offset);
        if (pos + 2 > data.size())
            return fail("truncated segment length", pos);
        // The length counts its own two bytes but not the marker. So a length of 16 gives a
        // 14-byte payload starting at pos + 2, with the next marker at pos + 16.
        const std::size_t length = BigEndian(data, pos, 2);
        if (length < 2 || pos + length > data.size())
            return fail("segment length out of bounds", pos);
        walk.segments.push_back({ marker, offset, data.subspan(pos + 2, length - 2) });
        pos += length;

        // The scan header is followed by entropy-coded data that has no length, so pos is moved
        // forward to the marker that ends it.
        if (marker == k_sos) {
            // Entropy-coded data ends at the first 0xFF that is neither stuffed (FF 00) nor a restart.
            while (pos + 1 < data.size()
                && !(data[pos] == 0xff && data[pos + 1] != 0x00 && !IsRestart(data[pos + 1])))
                ++pos;
            // Reaching the last byte without such a marker leaves no room for EOI, so the walk
            // fails instead of reading past the end.
            if (pos + 1 >= data.size())
                return fail("scan data runs to the end of the file", pos);
        }
    }
}

// An unopenable file gives an empty vector, which callers treat as unreadable; an empty file looks
// the same.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Reads and walks the picture once for the whole suite, so every test shares s_picture and s_walk.
// SetUp stops each test early if either step failed.
class PictureMarkers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_picture = ReadFile(PICTURE_PATH);
        s_walk = WalkSegments(s_picture);
    }

    // A fatal assertion here skips the test body, so tests can index segments without checking the
    // error again.
    void SetUp() override
    {
        ASSERT_FALSE(s_picture.empty()) << "cannot read " << PICTURE_PATH;
        ASSERT_EQ(s_walk.error, "");
    }

    // Matches keep stream order. The default empty identifier selects every segment with this
    // marker.
    static std::vector<Segment> Segments(std::uint8_t marker, std::string_view identifier = {})
    {
        std::vector<Segment> found;
        std::copy_if(s_walk.segments.begin(), s_walk.segments.end(), std::back_inserter(found),
            [&](const Segment& s) { return s.marker == marker && StartsWith(s.payload, identifier); });
        return found;
    }

    // Expects exactly one match and returns the first. With none it returns a default Segment with
    // an empty payload, so the caller's size assertions fail instead of reading out of range.
    static Segment Only(std::uint8_t marker, std::string_view identifier)
    {
        const std::vector<Segment> found = Segments(marker, identifier);
        EXPECT_EQ(found.size(), 1u) << "segments 0x" << std::hex << int(marker) << " '" << identifier << "'";
        return found.empty() ? Segment {} : found.front();
    }

    static inline Bytes s_picture;
    static inline Walk s_walk;
};

TEST_F(PictureMarkers, OpensWithSoiAndClosesWithEoiAtEndOfFile)
{
    const std::vector<Segment>& segments = s_walk.segments;
    EXPECT_EQ(segments.front().marker, k_soi);
    EXPECT_EQ(segments.back().marker, k_eoi);
    // end equals the file size only when nothing follows EOI.
    EXPECT_EQ(s_walk.end, s_picture.size()) << "bytes after EOI";
    EXPECT_EQ(Segments(k_soi).size(), 1u);
    EXPECT_EQ(Segments(k_eoi).size(), 1u);
}

TEST_F(PictureMarkers, JfifHeaderDirectlyAfterSoiIsVersion102At100Dpi)
{
    ASSERT_GE(s_walk.segments.size(), 2u);
    // Index 1 because index 0 is SOI; the JFIF segment must come directly after it.
    const Segment& app0 = s_walk.segments[1];
    ASSERT_EQ(app0.marker, k_app0);
    ASSERT_TRUE(StartsWith(app0.payload, std::string_view("JFIF\0", 5)));
    // 5-byte identifier, 2 version bytes, 1 unit byte, two 2-byte densities and two thumbnail size
    // bytes make 14.
    ASSERT_GE(app0.payload.size(), 14u);
    EXPECT_EQ(app0.payload[5], 1) << "major version";
    EXPECT_EQ(app0.payload[6], 2) << "minor version";
    EXPECT_EQ(app0.payload[7], 1) << "density units (1 = dots per inch)";
    EXPECT_EQ(BigEndian(app0.payload, 8, 2), 100u);
    EXPECT_EQ(BigEndian(app0.payload, 10, 2), 100u);
    EXPECT_EQ(Segments(k_app0).size(), 1u);
}

TEST_F(PictureMarkers, EmbedsOneCompleteSrgbIccProfile)
{
    // The payload is the 12-byte identifier, a sequence number and a chunk count, then the profile
    // bytes. A count of 1 means the whole profile sits in this one segment.
    const Segment icc = Only(k_app2, std::string_view("ICC_PROFILE\0", 12));
    ASSERT_GE(icc.payload.size(), 14u + 128u);
    EXPECT_EQ(icc.payload[12], 1) << "chunk sequence number";
    EXPECT_EQ(icc.payload[13], 1) << "chunk count";
    const ByteSpan profile = icc.payload.subspan(14);
    // The profile's first four bytes give its total size, so equality shows nothing was cut off or
    // padded.
    EXPECT_EQ(BigEndian(profile, 0, 4), profile.size()) << "profile size field";
    EXPECT_TRUE(StartsWith(profile.subspan(16), "RGB ")) << "data colour space";
    EXPECT_TRUE(StartsWith(profile.subspan(36), "acsp")) << "profile signature";
    // The search covers the raw profile bytes, so it finds sRGB anywhere in the profile, not only
    // in the description.
    const std::string_view text(reinterpret_cast<const char*>(profile.data()), profile.size());
    EXPECT_NE(text.find("sRGB"), std::string_view::npos) << "profile description";
}

TEST_F(PictureMarkers, AdobeSegmentDeclaresYCbCrTransform)
{
    const Segment adobe = Only(k_app14, "Adobe");
    // 5-byte identifier, 2-byte version, 4 bytes of flags and the transform byte at index 11.
    ASSERT_EQ(adobe.payload.size(), 12u);
    EXPECT_EQ(BigEndian(adobe.payload, 5, 2), 100u) << "version";
    EXPECT_EQ(BigEndian(adobe.payload, 7, 4), 0u) << "flags";
    EXPECT_EQ(adobe.payload[11], 1) << "transform (1 = YCbCr)";
    EXPECT_EQ(Segments(k_app14).size(), 1u);
}

TEST_F(PictureMarkers, DuckySegmentRecordsQuality100)
{
    const Segment ducky = Only(k_app12, "Ducky");
    // Blocks start after the 5-byte identifier. min keeps subspan in range when Only returned an
    // empty segment.
    const ByteSpan blocks = ducky.payload.subspan(std::min<std::size_t>(5, ducky.payload.size()));
    std::size_t pos = 0;
    int qualityBlocks = 0;
    // Each block is a 2-byte tag, a 2-byte length and length bytes of data; tag 0 ends the list.
    // Every read is asserted in range first, so a malformed list fails the test instead of
    // overrunning.
    for (;;) {
        ASSERT_LE(pos + 2, blocks.size()) << "block list not terminated by tag 0";
        const std::uint32_t tag = BigEndian(blocks, pos, 2);
        if (tag == 0)
            break;
        ASSERT_LE(pos + 4, blocks.size());
        const std::size_t length = BigEndian(blocks, pos + 2, 2);
        ASSERT_LE(pos + 4 + length, blocks.size()) << "block " << tag << " overruns the segment";
        if (tag == 1) {
            ++qualityBlocks;
            ASSERT_EQ(length, 4u);
            EXPECT_EQ(BigEndian(blocks, pos + 4, 4), 100u);
        }
        pos += 4 + length;
    }
    // Exactly the terminator must remain; e.g. 10 block bytes are one 8-byte quality block plus
    // the 2-byte tag 0.
    EXPECT_EQ(pos + 2, blocks.size()) << "bytes after the terminating tag";
    EXPECT_EQ(qualityBlocks, 1);
    EXPECT_EQ(Segments(k_app12).size(), 1u);
}

TEST_F(PictureMarkers, FrameIsProgressive8Bit1890x1065WithoutSubsampling)
{
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC): there must be only the SOF2.
    for (std::uint8_t marker = 0xc0; marker <= 0xcf; ++marker) {
        if (marker != k_sof2 && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            EXPECT_TRUE(Segments(marker).empty()) << "unexpected frame header 0x" << std::hex << int(marker);
        }
    }
    const Segment sof = Only(k_sof2, {});
    ASSERT_GE(sof.payload.size(), 6u);
    EXPECT_EQ(sof.payload[0], 8) << "sample precision";
    EXPECT_EQ(BigEndian(sof.payload, 1, 2), 1065u) << "height";
    EXPECT_EQ(BigEndian(sof.payload, 3, 2), 1890u) << "width";
    ASSERT_EQ(sof.payload[5], 3) << "component count";
    // After the 6-byte header, each component takes 3 bytes: id, sampling byte and table number. A
    // sampling byte of 0x11 means 1x1, so there is no subsampling.
    ASSERT_EQ(sof.payload.size(), 6u + 3u * 3u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(sof.payload[6 + 3 * c + 1], 0x11) << "sampling factors of component " << c;
}

TEST_F(PictureMarkers, HasFourteenScansAllAfterTheFrameHeader)
{
    // Scans must follow the frame header, and segment offsets compare their positions in the file.
    const std::vector<Segment> scans = Segments(k_sos);
    EXPECT_EQ(scans.size(), 14u);
    const Segment sof = Only(k_sof2, {});
    for (const Segment& scan : scans)
        EXPECT_GT(scan.offset, sof.offset);
}

TEST(PictureGenerator, ReproducesTheCommittedPictureByteForByte)
{
    // The generator's output depends on this profile, so without it the test is skipped instead of
    // failed.
    if (!std::filesystem::exists(PICTURE_ICC_PROFILE))
        GTEST_SKIP() << "ICC profile " << PICTURE_ICC_PROFILE << " is not installed";
    const Bytes committed = ReadFile(PICTURE_PATH);
    ASSERT_FALSE(committed.empty()) << "cannot read " << PICTURE_PATH;

    // The process id keeps concurrent test runs from sharing output files. Two runs check that
    // each generation matches the committed picture.
    const std::string base = ::testing::TempDir() + "make_picture_" + std::to_string(getpid()) + "_";
    for (int run = 1; run <= 2; ++run) {
        const std::string output = base + std::to_string(run) + ".jpg";
        // Each path is single-quoted for the shell, so spaces in paths survive.
        const std::string command
            = std::string("'") + MAKE_PICTURE_PATH + "' '" + output + "' '" + PICTURE_ICC_PROFILE + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Bytes generated = ReadFile(output);
        // The output is removed before the comparison, so a failed expectation leaves no file
        // behind.
        std::remove(output.c_str());
        EXPECT_TRUE(generated == committed) << "run " << run << " produced " << generated.size()
                                            << " bytes that differ from the committed " << committed.size();
    }
}

} // namespace
