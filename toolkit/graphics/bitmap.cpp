// SPDX-License-Identifier: MIT
#include "toolkit/graphics/bitmap.h"

#include "toolkit/graphics/huge_pages.h"

#include <new>

TBitmap::TBitmap(int width, int height)
    : m_width(width)
    , m_height(height)
    // One byte more: the copy reads every pixel as four bytes. The decode writes it all over.
    , m_bytes(toolkit::LargeBufferSize(size_t(width) * size_t(height) * k_bytes_per_pixel + 1))
    , m_pixels(static_cast<uint8_t*>(toolkit::AllocateLarge(m_bytes)))
{
    if (!m_pixels)
        throw std::bad_alloc();
}

TBitmap::~TBitmap()
{
    toolkit::FreeLarge(m_pixels, m_bytes);
}
