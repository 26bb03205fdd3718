// SPDX-License-Identifier: MIT
#include "toolkit/graphics/stretch.h"

#include "platform/fast_paths.h"
#include "toolkit/graphics/bitmap.h"
#include "toolkit/graphics/nearest_row_copy.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace toolkit {

namespace {

    // floor((2d + 1) * source / (2 * dest)) for d = first, first + 1, ...: the
    // source index under the centre of each target index, stepped without division.
    class NearestSteps {
    public:
        // whole and part split each step of source/dest, while index and remainder start at target
        // index first. Example: source 3, dest 5, first 0 gives divisor 10, whole 0, part 6, index
        // 0 and remainder 3. Next then gives remainders 9, 5 (carry, index 1), 1 (carry, index 2)
        // and 7, so the indices run 0,0,1,2,2.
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
            // part is below divisor and remainder stays below it, so one carry per step is enough.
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
    StretchNearest(source, target, dest, clip, FastestRowCopyPath());
}

void StretchNearest(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip, RowCopyPath path)
{
    // area is the set of target pixels actually written, since dest may lie partly outside clip or
    // the buffer.
    platform::Rect area = dest.Intersected(clip).Intersected({ 0, 0, target.width, target.height });
    if (area.IsEmpty() || source.Width() <= 0 || source.Height() <= 0)
        return;
    // The source column under each target column, as a byte offset into a row.
    std::vector<uint32_t> columns(size_t(area.width));
    // Stepping starts at area.x - dest.x, the first visible column's place within dest, so
    // clipping does not shift the picture.
    NearestSteps column_steps(source.Width(), dest.width, area.x - dest.x);
    for (uint32_t& column : columns) {
        column = uint32_t(column_steps.Index() * TBitmap::k_bytes_per_pixel);
        column_steps.Next();
    }
    // One plan serves every row, since the column table is the same for all. columns lives until
    // the function returns, outlasting copy.
    NearestRowCopy copy(columns, source.Stride(), path);
    NearestSteps rows(source.Height(), dest.height, area.y - dest.y);
    int previous_row = -1;
    uint32_t* previous = nullptr;
    for (int y = area.y; y < area.Bottom(); ++y, rows.Next()) {
        int row = int(rows.Index());
        auto* out = reinterpret_cast<uint32_t*>(target.data + ptrdiff_t(y) * target.stride) + area.x;
        // When enlarging, neighbouring target rows share a source row, as target rows 0 and 1 do
        // in the 3-to-5 example. The row already written is then copied instead of converted
        // again. previous_row starts at -1, so the first row is always converted.
        if (platform::k_fast_paths && row == previous_row) {
            std::memcpy(out, previous, size_t(area.width) * 4);
            continue;
        }
        copy.Copy(source.Row(row), out);
        previous_row = row;
        previous = out;
    }
}

void StretchAveraging(const TBitmap& source, const platform::PixelBuffer& target, const platform::Rect& dest,
    const platform::Rect& clip)
{
    platform::Rect area = dest.Intersected(clip).Intersected({ 0, 0, target.width, target.height });
    if (area.IsEmpty() || source.Width() <= 0 || source.Height() <= 0)
        return;
    // cairo filters 32-bit surfaces only: a copy of the picture is made for the occasion.
    using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, source.Width(), source.Height()),
        cairo_surface_destroy);
    if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    // Pixels are written straight into cairo's buffer, so cairo_surface_mark_dirty must follow
    // before cairo reads from it.
    uint8_t* data = cairo_image_surface_get_data(picture.get());
    int stride = cairo_image_surface_get_stride(picture.get());
    for (int y = 0; y < source.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int x = 0; x < source.Width(); ++x)
            row[x] = source.Pixel(x, y);
    }
    cairo_surface_mark_dirty(picture.get());
    // The target buffer is wrapped, not copied, so painting writes into it directly.
    Surface out(cairo_image_surface_create_for_data(
                    target.data, CAIRO_FORMAT_RGB24, target.width, target.height, target.stride),
        cairo_surface_destroy);
    cairo_t* cr = cairo_create(out.get());
    // The clip leaves pixels outside area untouched. The translate and scale map the source's
    // pixel grid onto dest; for example, a source 100 wide drawn into a dest 200 wide scales by 2.
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    cairo_translate(cr, dest.x, dest.y);
    cairo_scale(cr, double(dest.width) / source.Width(), double(dest.height) / source.Height());
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    // A smoothing filter, unlike the nearest-pixel stretch above.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushing makes cairo finish its writes to the target memory before the caller reads it.
    cairo_surface_flush(out.get());
}

}
