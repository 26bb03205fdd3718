// SPDX-License-Identifier: MIT
#pragma once

// Performance: serves idle RSS and the stretch figures (bench/stretch_bench.cpp); the plain alternative is a
// 32-bit bitmap read pixel by pixel.

#include <cstddef>
#include <cstdint>
#include <memory>

/// Decoded pixels packed in three bytes, B, G, R in memory: a quarter less
/// memory held for as long as the picture is shown than our 32-bit surfaces,
/// which the stretched copy writes.
class TBitmap {
public:
    static constexpr int k_bytes_per_pixel = 3;

    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    size_t Stride() const { return size_t(m_width) * k_bytes_per_pixel; }
    uint8_t* Row(int y) { return m_pixels + size_t(y) * Stride(); }
    const uint8_t* Row(int y) const { return m_pixels + size_t(y) * Stride(); }
    /// 0x00RRGGBB, as our surfaces hold it.
    uint32_t Pixel(int x, int y) const
    {
        const uint8_t* p = Row(y) + size_t(x) * k_bytes_per_pixel;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

private:
    int m_width;
    int m_height;
    size_t m_bytes;
    uint8_t* m_pixels;
};
