#pragma once

#include "platform/backend.h"

#include <cstdint>
#include <memory>

/// Decoded pixels, 0x00RRGGBB in 32 bits, the layout of our surfaces.
class TBitmap {
public:
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_width * 4; }
    uint32_t* Row(int y) { return m_pixels + size_t(y) * size_t(m_width); }
    const uint32_t* Row(int y) const { return m_pixels + size_t(y) * size_t(m_width); }
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(m_pixels); }

private:
    int m_width;
    int m_height;
    size_t m_bytes;
    uint32_t* m_pixels;
};

/// Copies the bitmap stretched onto `dest` (in target pixels), computing only
/// the part inside `clip`. Each target pixel takes the source pixel under its
/// centre, with no averaging.
void StretchNearest(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip);
