#include "toolkit/bitmap.h"

#include "toolkit/huge_pages.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

TBitmap::TBitmap(int width, int height)
    : m_width(width)
    , m_height(height)
    // One byte more: the copy reads every pixel as four bytes. The decode writes it all over.
    , m_bytes(LargeBufferSize(size_t(width) * size_t(height) * k_bytes_per_pixel + 1))
    , m_pixels(static_cast<uint8_t*>(AllocateLarge(m_bytes)))
{
    if (!m_pixels)
        throw std::bad_alloc();
}

TBitmap::~TBitmap()
{
    FreeLarge(m_pixels, m_bytes);
}

namespace {

// floor((2d + 1) * source / (2 * dest)) for d = first, first + 1, ...: the
// source index under the centre of each target index, stepped without division.
class NearestSteps {
public:
    NearestSteps(int64_t source, int64_t dest, int64_t first)
        : m_divisor(2 * dest)
        , m_whole(2 * source / m_divisor)
        , m_part(2 * source % m_divisor)
        , m_index((2 * first + 1) * source / m_divisor)
        , m_remainder((2 * first + 1) * source % m_divisor)
    {
    }

    int64_t Index() const { return m_index; }
    void Next()
    {
        m_index += m_whole;
        m_remainder += m_part;
        if (m_remainder >= m_divisor) {
            ++m_index;
            m_remainder -= m_divisor;
        }
    }

private:
    int64_t m_divisor, m_whole, m_part, m_index, m_remainder;
};

}

void StretchNearest(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip)
{
    platform::Rect area = dest.Intersected(clip).Intersected({ 0, 0, target.width, target.height });
    if (area.IsEmpty() || source.Width() <= 0 || source.Height() <= 0)
        return;
    // The source column under each target column, as a byte offset into a row.
    std::vector<uint32_t> columns(size_t(area.width));
    NearestSteps column_steps(source.Width(), dest.width, area.x - dest.x);
    for (uint32_t& column : columns) {
        column = uint32_t(column_steps.Index() * TBitmap::k_bytes_per_pixel);
        column_steps.Next();
    }
    NearestSteps rows(source.Height(), dest.height, area.y - dest.y);
    int previous_row = -1;
    uint32_t* previous = nullptr;
    for (int y = area.y; y < area.Bottom(); ++y, rows.Next()) {
        int row = int(rows.Index());
        auto* out = reinterpret_cast<uint32_t*>(target.data + ptrdiff_t(y) * target.stride) + area.x;
        if (row == previous_row) {
            std::memcpy(out, previous, size_t(area.width) * 4);
            continue;
        }
        const uint8_t* in = source.Row(row);
        const uint32_t* column = columns.data();
        for (int i = 0; i < area.width; ++i) {
            // B, G, R and the next pixel's B, little-endian: the last byte is masked off.
            static_assert(std::endian::native == std::endian::little);
            uint32_t pixel;
            std::memcpy(&pixel, in + column[i], 4);
            out[i] = pixel & 0xFFFFFF;
        }
        previous_row = row;
        previous = out;
    }
}
