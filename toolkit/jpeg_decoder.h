#pragma once

// libjpeg behind a small C-shaped wall: errors come back as libjpeg's message
// number instead of a longjmp through C++ frames or an exit().

#include <cstddef>
#include <cstdint>

class TBitmap;

struct JpegHeader {
    int width { 0 };
    int height { 0 };
    bool grayscale { false };
    bool progressive { false };
};

/// 0 on success, else the decoder's message number.
int ReadJpegHeader(const uint8_t* data, size_t size, JpegHeader& header);
/// Decodes the whole picture into a bitmap of the header's size. 0 on success,
/// else the decoder's message number; warnings about corrupt data count as errors.
int DecodeJpeg(const uint8_t* data, size_t size, TBitmap& bitmap);
