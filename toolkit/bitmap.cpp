#include "toolkit/bitmap.h"

#include "toolkit/huge_pages.h"

#include <cstring>
#include <new>
#include <vector>

TBitmap::TBitmap(int width, int height)
    : m_width(width)
    , m_height(height)
    // One byte more: the copy reads every pixel as four bytes.
    , m_bytes(size_t(width) * size_t(height) * k_bytes_per_pixel + 1)
    , m_pixels(static_cast<uint8_t*>(AllocateLarge(m_bytes)))
{
    if (!m_pixels)
        throw std::bad_alloc();
}

TBitmap::~TBitmap()
{
    FreeLarge(m_pixels, m_bytes);
}

void StretchNearest(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip)
{
    platform::Rect area = dest.Intersected(clip).Intersected({ 0, 0, target.width, target.height });
    if (area.IsEmpty() || source.Width() <= 0 || source.Height() <= 0)
        return;
    // The source column under the centre of each target column, floor((d + 0.5) * sw / dw), as a byte offset.
    std::vector<uint32_t> columns(size_t(area.width));
    int64_t sw = source.Width(), dw = dest.width;
    for (int i = 0; i < area.width; ++i) {
        int64_t d = area.x + i - dest.x;
        columns[size_t(i)] = uint32_t((2 * d + 1) * sw / (2 * dw) * TBitmap::k_bytes_per_pixel);
    }
    int64_t sh = source.Height(), dh = dest.height;
    int previous_row = -1;
    uint32_t* previous = nullptr;
    for (int y = area.y; y < area.Bottom(); ++y) {
        int64_t d = y - dest.y;
        int row = int((2 * d + 1) * sh / (2 * dh));
        auto* out = reinterpret_cast<uint32_t*>(target.data + ptrdiff_t(y) * target.stride) + area.x;
        if (row == previous_row) {
            std::memcpy(out, previous, size_t(area.width) * 4);
            continue;
        }
        const uint8_t* in = source.Row(row);
        const uint32_t* column = columns.data();
        for (int i = 0; i < area.width; ++i) {
            // B, G, R and the next pixel's B, little-endian: the last byte is masked off.
            uint32_t pixel;
            std::memcpy(&pixel, in + column[i], 4);
            out[i] = pixel & 0xFFFFFF;
        }
        previous_row = row;
        previous = out;
    }
}
