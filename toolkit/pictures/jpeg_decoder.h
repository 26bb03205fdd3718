// SPDX-License-Identifier: MIT
#pragma once

// libjpeg behind a small C-shaped wall: errors come back as libjpeg's message
// number instead of a longjmp through C++ frames or an exit().

#include <atomic>
#include <cstddef>
#include <cstdint>

class TBitmap;

namespace toolkit {

struct JpegHeader {
    int width { 0 };
    int height { 0 };
    bool grayscale { false };
    bool progressive { false };
};

/// 0 on success, else the decoder's message number.
int ReadJpegHeader(const uint8_t* data, size_t size, JpegHeader& header);
/// Where a progressive picture's coefficient arrays live while it decodes.
enum class CoefficientMemory {
    HugePages, // one huge-page mapping, given back as the output pass leaves it behind
    Library, // libjpeg's own memory manager: the plain alternative, kept for comparison
};

/// What the program decodes with; the build chooses (ZOOM_HUGE_PAGE_COEFFICIENTS).
CoefficientMemory DefaultCoefficientMemory();

/// What DecodeJpeg returns when it was asked to give up.
inline constexpr int k_decode_given_up = -2;

/// Decodes the whole picture into a bitmap of the header's size. 0 on success,
/// else the decoder's message number; warnings about corrupt data count as errors.
/// A decode on another thread gives up soon after `give_up` becomes true.
int DecodeJpeg(const uint8_t* data, size_t size, TBitmap& bitmap,
    CoefficientMemory memory = DefaultCoefficientMemory(), const std::atomic<bool>* give_up = nullptr);

}
