// SPDX-License-Identifier: MIT
#pragma once

// Performance: serves the first paint and peak RSS (bench/first_paint.cpp); the plain alternative is malloc.

#include <cstddef>

namespace toolkit {

// Large, short-lived buffers (decoded pictures, the decoder's work arrays) are
// mapped with transparent huge pages asked for before first touch: that makes
// their page faults about fifty times cheaper than with ordinary pages.

/// Zero-filled memory of at least `bytes`, or null when there is none.
void* AllocateLarge(size_t bytes) noexcept;
void FreeLarge(void* memory, size_t bytes) noexcept;
/// Gives the pages of a page-aligned range back to the system; the range stays
/// mapped and reads as zeros.
void DiscardLarge(void* start, size_t bytes) noexcept;
/// The start of the huge page the address lies in.
char* AlignDownToHugePage(char* address) noexcept;
/// The size to map for a buffer of `bytes` that is written all over: whole
/// huge pages when they add at most an eighth, so that its last part faults in
/// one piece too instead of page by page.
size_t LargeBufferSize(size_t bytes) noexcept;

}
