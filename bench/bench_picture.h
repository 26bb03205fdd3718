// SPDX-License-Identifier: MIT
#pragma once

// The program's own picture, as the benchmarks decode and stretch it.

#include "toolkit/description/resources.h"
#include "toolkit/graphics/bitmap.h"
#include "toolkit/pictures/jpeg_decoder.h"

#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace bench {

/// The JPEG bytes inside the stored picture block of the form description's Image1.
inline std::span<const uint8_t> PictureBytes()
{
    // Built once on the first call and kept for the process, so every benchmark iteration gets the
    // same bytes without searching the description again.
    static std::vector<uint8_t> bytes = [] {
        std::span<const uint8_t> text = FindResource("TFORM1");
        std::string_view description(reinterpret_cast<const char*>(text.data()), text.size());
        size_t open = description.find("Picture.Data = {");
        size_t close = description.find('}', open);
        std::vector<uint8_t> block;
        int high = -1;
        // The 16 skipped characters are the length of the "Picture.Data = {" marker, so the text
        // between the brace and the next closing brace is read.
        for (char c : description.substr(open + 16, close - open - 16)) {
            // Only digits and uppercase A to F count; spaces, line breaks and anything else are
            // skipped without breaking up a pair.
            int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (v < 0)
                continue;
            // Two digits make one byte, high nibble first: "3", "F" gives 0x3F.
            if (high < 0)
                high = v;
            else
                block.push_back(uint8_t(high << 4 | v)), high = -1;
        }
        // The block starts with a count byte, then that many bytes, then four more bytes. With
        // block[0] = 5 that is 1 + 5 + 4 = 10 bytes dropped, leaving the JPEG.
        size_t skip = 1 + block[0] + 4;
        return std::vector<uint8_t>(block.begin() + ptrdiff_t(skip), block.end());
    }();
    return bytes;
}

// Reads the header for the size, then decodes into a bitmap of that size. A nonzero result from
// either step throws, so callers never get a half-made picture.
inline std::unique_ptr<TBitmap> DecodedPicture()
{
    std::span<const uint8_t> jpeg = PictureBytes();
    toolkit::JpegHeader header;
    if (toolkit::ReadJpegHeader(jpeg.data(), jpeg.size(), header))
        throw std::runtime_error("unreadable picture");
    auto bitmap = std::make_unique<TBitmap>(header.width, header.height);
    if (toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), *bitmap))
        throw std::runtime_error("undecodable picture");
    return bitmap;
}

}
