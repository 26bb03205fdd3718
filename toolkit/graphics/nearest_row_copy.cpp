// SPDX-License-Identifier: MIT
#include "toolkit/graphics/nearest_row_copy.h"

#include "platform/fast_paths.h"

#include <bit>
#include <cstring>
#include <limits>

// The vector paths are x86 only, and not in the Windows builds: there GCC keeps the stack
// 16-byte aligned and does not realign it for a 32- or 64-byte vector it spills.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define ZOOM_ROW_COPY_VECTORS 1
#include <immintrin.h>
#endif

namespace toolkit {

namespace {

    // Marks a group the vector paths leave to CopyUnrolled. Plan writes it only into the group's
    // first window entry, and each vector copy tests only that entry, windows[0] of its group.
    constexpr uint32_t k_no_window = std::numeric_limits<uint32_t>::max();
    // A shuffle control byte with its high bit set makes pshufb write zero. Every byte a window
    // does not fill therefore comes out zero, so the shuffles of a group's windows can be ORed
    // together. For byte 3 of each pixel the AVX-512 path relies on its mask instead.
    constexpr uint8_t k_zero_byte = 0x80;

    // B, G, R and the next pixel's B, little-endian: the last byte is masked off.
    inline uint32_t PixelAt(const uint8_t* in, uint32_t column)
    {
        // The mask keeps B, G and R only because the first byte lands in the low bits, which holds
        // only on little-endian targets.
        static_assert(std::endian::native == std::endian::little);
        uint32_t pixel;
        // memcpy makes the unaligned four-byte load well defined. Example: bytes 10 20 30 40 (hex)
        // load as 0x40302010 and are masked to 0x00302010, giving R 0x30, G 0x20 and B 0x10.
        std::memcpy(&pixel, in + column, 4);
        return pixel & 0xFFFFFF;
    }

    // The reference path: one load per table entry, and nothing is done when count is 0.
    void CopyPlain(const uint32_t* columns, size_t count, const uint8_t* in, uint32_t* out)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = PixelAt(in, columns[i]);
    }

    void CopyUnrolled(const uint32_t* columns, size_t count, const uint8_t* in, uint32_t* out)
    {
        size_t i = 0;
        // Four pixels a turn while at least four remain; the rest, at most three, go through
        // CopyPlain. For example, a count of 7 gives one turn, then three plain pixels.
        for (; i + 4 <= count; i += 4) {
            uint32_t a = PixelAt(in, columns[i]), b = PixelAt(in, columns[i + 1]);
            uint32_t c = PixelAt(in, columns[i + 2]), d = PixelAt(in, columns[i + 3]);
            out[i] = a;
            out[i + 1] = b;
            out[i + 2] = c;
            out[i + 3] = d;
        }
        CopyPlain(columns + i, count - i, in, out + i);
    }

    struct Shape {
        size_t group; // target pixels a turn
        size_t window_bytes; // of the source row read at once
        size_t windows; // a group
        size_t control_bytes; // a window's shuffle
        size_t lanes; // a vector's 16-byte halves that shuffle apart (AVX2's two)
    };

    // Only vector paths get a nonzero shape. A group of 0 is what stops the constructor's
    // narrowing and makes it skip Plan.
    Shape ShapeOf(RowCopyPath path)
    {
        switch (path) {
        case RowCopyPath::Ssse3:
            return { 4, 16, 2, 16, 1 };
        case RowCopyPath::Avx2:
            return { 8, 16, 4, 16, 2 };
        case RowCopyPath::Avx512Vbmi:
            return { 16, 128, 1, 64, 1 };
        case RowCopyPath::Plain:
        case RowCopyPath::Unrolled:
            break;
        }
        return { 0, 0, 0, 0, 0 };
    }

    // Whether every whole group's sources fit the path's windows: past a scale where they do
    // not, the path would copy every group by the unrolled one.
    bool Fits(std::span<const uint32_t> columns, const Shape& shape)
    {
        // Windows start at every multiple of per_window, the same starts Plan gives them. A window
        // of window_bytes holds its last pixel's three bytes when columns[last] + 3 -
        // columns[first] <= window_bytes. Two pixels in 16 bytes fit at a uniform 12-byte step
        // (4:1 shrink), 12 + 3 = 15, but not at 15 bytes, which gives 18. Sixteen pixels in 128
        // bytes fit at a 6-byte step (93) but not at 9 bytes (138).
        size_t per_window = shape.group / shape.windows;
        for (size_t first = 0; first + per_window <= columns.size(); first += per_window) {
            if (columns[first + per_window - 1] + 3 - columns[first] > shape.window_bytes)
                return false;
        }
        return true;
    }

    // Where each window of each group starts and how its bytes are shuffled into the group's
    // pixels. Window k fills lane k % lanes, the lanes taking the windows of a group in turn;
    // a group with a window past the row's end is left to the unrolled path.
    void Plan(std::span<const uint32_t> all_columns, size_t row_bytes, const Shape& shape,
        std::vector<uint32_t>& windows, std::vector<uint8_t>& controls)
    {
        // Only whole groups are planned; the columns past them are copied by CopyUnrolled at the
        // end of each vector copy. windows gets shape.windows entries per group and controls gets
        // shape.control_bytes per window, in the order the copy loops step through them.
        size_t groups = all_columns.size() / shape.group;
        size_t per_window = shape.group / shape.windows, per_lane = shape.group / shape.lanes;
        size_t pixels_a_control = shape.control_bytes / 4;
        windows.assign(groups * shape.windows, k_no_window);
        controls.assign(groups * shape.windows * shape.control_bytes, k_zero_byte);
        for (size_t g = 0; g < groups; ++g) {
            const uint32_t* columns = all_columns.data() + g * shape.group;
            bool inside = true;
            for (size_t k = 0; k < shape.windows; ++k) {
                // The first pixel of window k. For AVX2 (per_lane 4, per_window 2, lanes 2), k =
                // 0, 1, 2, 3 give pixels 0, 4, 2, 6. Windows 0 and 1 become the low and high lanes
                // of one vector, and windows 2 and 3 those of the other. For SSSE3, k = 0, 1 give
                // pixels 0 and 2.
                size_t first = k % shape.lanes * per_lane + k / shape.lanes * per_window;
                uint32_t start = columns[first];
                // The vector load reads all window_bytes from start, so the window must end within
                // row_bytes even when its pixels need fewer bytes.
                inside = inside && start + shape.window_bytes <= row_bytes;
                windows[g * shape.windows + k] = start;
                uint8_t* control = controls.data() + (g * shape.windows + k) * shape.control_bytes;
                for (size_t p = first; p < first + per_window; ++p) {
                    for (size_t b = 0; b < 3; ++b)
                        control[p % pixels_a_control * 4 + b] = uint8_t(columns[p] - start + b);
                }
            }
            // Only the entry the copy loops test is marked; the group's other starts stay but are
            // never read.
            if (!inside)
                windows[g * shape.windows] = k_no_window;
        }
    }

    // A vector path needs fast paths in the build and its instruction set on this processor, asked
    // at run time. Without ZOOM_ROW_COPY_VECTORS none is ever supported, so the constructor
    // narrows away from them and Copy's empty cases are not reached.
    bool Supported(RowCopyPath path)
    {
        switch (path) {
        case RowCopyPath::Plain:
            return true;
        case RowCopyPath::Unrolled:
            return platform::k_fast_paths;
#ifdef ZOOM_ROW_COPY_VECTORS
        case RowCopyPath::Ssse3:
            return platform::k_fast_paths && __builtin_cpu_supports("ssse3");
        case RowCopyPath::Avx2:
            return platform::k_fast_paths && __builtin_cpu_supports("avx2");
        case RowCopyPath::Avx512Vbmi:
            return platform::k_fast_paths && __builtin_cpu_supports("avx512vbmi");
#else
        case RowCopyPath::Ssse3:
        case RowCopyPath::Avx2:
        case RowCopyPath::Avx512Vbmi:
            return false;
#endif
        }
        return false;
    }

    // Each step drops one vector width. Unrolled and Plain map to themselves, so the constructor's
    // loop, which stops at group 0, ends at Unrolled at the latest.
    RowCopyPath Narrower(RowCopyPath path)
    {
        switch (path) {
        case RowCopyPath::Avx512Vbmi:
            return RowCopyPath::Avx2;
        case RowCopyPath::Avx2:
            return RowCopyPath::Ssse3;
        case RowCopyPath::Ssse3:
        case RowCopyPath::Unrolled:
            return RowCopyPath::Unrolled;
        case RowCopyPath::Plain:
            break;
        }
        return RowCopyPath::Plain;
    }

    // Ordered narrowest to widest: SupportedRowCopyPaths keeps this order and FastestRowCopyPath
    // takes the last entry.
    constexpr RowCopyPath k_all_paths[] = { RowCopyPath::Plain, RowCopyPath::Unrolled, RowCopyPath::Ssse3,
        RowCopyPath::Avx2, RowCopyPath::Avx512Vbmi };

#ifdef ZOOM_ROW_COPY_VECTORS
    using Columns = std::span<const uint32_t>;

    __attribute__((target("ssse3"))) inline __m128i Chunk(
        const uint8_t* in, const uint32_t* windows, const uint8_t* controls)
    {
        // Each window is shuffled by its own 16-byte control. Window a fills pixels 0-1 and window
        // b fills pixels 2-3; all other bytes come out zero, and the OR merges the two.
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + windows[0]));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + windows[1]));
        __m128i a_control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(controls));
        __m128i b_control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(controls + 16));
        return _mm_or_si128(_mm_shuffle_epi8(a, a_control), _mm_shuffle_epi8(b, b_control));
    }

    __attribute__((target("ssse3"))) void CopySsse3(
        Columns columns, const uint32_t* windows, const uint8_t* controls, const uint8_t* in, uint32_t* out)
    {
        size_t i = 0;
        // A group of four pixels has two windows and 32 control bytes in the plan, hence the
        // steps. Columns past the last whole group, such as 2 of 10, are copied unrolled after the
        // loop.
        for (; i + 4 <= columns.size(); i += 4, windows += 2, controls += 32) {
            if (windows[0] == k_no_window)
                CopyUnrolled(columns.data() + i, 4, in, out + i);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Chunk(in, windows, controls));
        }
        CopyUnrolled(columns.data() + i, columns.size() - i, in, out + i);
    }

    // The 256-bit pshufb shuffles each 16-byte lane on its own, so each window is placed whole
    // into one lane instead of being loaded as one 32-byte span.
    __attribute__((target("avx2"))) inline __m256i Pair(const uint8_t* in, uint32_t low, uint32_t high)
    {
        __m128i low_half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + low));
        __m128i high_half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + high));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low_half), high_half, 1);
    }

    __attribute__((target("avx2"))) void CopyAvx2(
        Columns columns, const uint32_t* windows, const uint8_t* controls, const uint8_t* in, uint32_t* out)
    {
        size_t i = 0;
        // A group of eight pixels has four windows and 64 control bytes.
        for (; i + 8 <= columns.size(); i += 8, windows += 4, controls += 64) {
            if (windows[0] == k_no_window) {
                CopyUnrolled(columns.data() + i, 8, in, out + i);
                continue;
            }
            // Windows 0 and 1 give pixels 0-1 and 4-5, windows 2 and 3 pixels 2-3 and 6-7.
            __m256i a = Pair(in, windows[0], windows[1]), b = Pair(in, windows[2], windows[3]);
            // The controls of windows 0 and 1 lie back to back, so they line up with the low and
            // high lanes of a.
            __m256i a_control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(controls));
            __m256i b_control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(controls + 32));
            __m256i pixels
                = _mm256_or_si256(_mm256_shuffle_epi8(a, a_control), _mm256_shuffle_epi8(b, b_control));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
        }
        CopyUnrolled(columns.data() + i, columns.size() - i, in, out + i);
    }

    __attribute__((target("avx512f,avx512bw,avx512vbmi"))) void CopyAvx512Vbmi(
        Columns columns, const uint32_t* windows, const uint8_t* controls, const uint8_t* in, uint32_t* out)
    {
        // Bytes 0-2 of each pixel from the window, byte 3 zero.
        constexpr __mmask64 k_colour_bytes = 0x7777777777777777;
        size_t i = 0;
        // A group of sixteen pixels has one window and 64 control bytes.
        for (; i + 16 <= columns.size(); i += 16, ++windows, controls += 64) {
            if (windows[0] == k_no_window) {
                CopyUnrolled(columns.data() + i, 16, in, out + i);
                continue;
            }
            // The 128-byte window is loaded as two 64-byte halves. The permute takes each control
            // byte's low seven bits as an index into their concatenation: 0-63 from low, 64-127
            // from high.
            __m512i low = _mm512_loadu_si512(in + windows[0]);
            __m512i high = _mm512_loadu_si512(in + windows[0] + 64);
            __m512i control = _mm512_loadu_si512(controls);
            // Each nibble 0x7 sets the bits of bytes 0-2 of a pixel and clears byte 3, so
            // zero-masking writes byte 3 as zero whatever its control says.
            _mm512_storeu_si512(out + i, _mm512_maskz_permutex2var_epi8(k_colour_bytes, low, control, high));
        }
        CopyUnrolled(columns.data() + i, columns.size() - i, in, out + i);
    }
#endif

}

std::vector<RowCopyPath> SupportedRowCopyPaths()
{
    std::vector<RowCopyPath> paths;
    for (RowCopyPath path : k_all_paths) {
        if (Supported(path))
            paths.push_back(path);
    }
    return paths;
}

RowCopyPath FastestRowCopyPath()
{
    // Plain is always supported, so the list is never empty and back() has an entry. The choice is
    // made once per process.
    static const RowCopyPath fastest = SupportedRowCopyPaths().back();
    return fastest;
}

// The span is kept, not copied, so the column table must outlive this object and every Copy call.
// m_windows and m_controls are filled only for a vector path.
NearestRowCopy::NearestRowCopy(std::span<const uint32_t> columns, size_t row_bytes, RowCopyPath path)
    : m_columns(columns)
    , m_path(path)
{
    // Narrows while the path is a vector one this build or processor lacks, or whose windows are
    // too small for these columns. For example, Avx512Vbmi at a 3:1 shrink fails Fits and falls to
    // Avx2, whose two pixels in 16 bytes fit up to a 4:1 shrink.
    while (ShapeOf(m_path).group > 0 && !(Supported(m_path) && Fits(columns, ShapeOf(m_path))))
        m_path = Narrower(m_path);
    Shape shape = ShapeOf(m_path);
    if (shape.group > 0)
        Plan(columns, row_bytes, shape, m_windows, m_controls);
}

// Each call writes one target pixel per table entry. The plan serves every row, since only `in`
// changes between calls.
void NearestRowCopy::Copy(const uint8_t* in, uint32_t* out) const
{
    switch (m_path) {
    case RowCopyPath::Plain:
        CopyPlain(m_columns.data(), m_columns.size(), in, out);
        return;
    case RowCopyPath::Unrolled:
        CopyUnrolled(m_columns.data(), m_columns.size(), in, out);
        return;
#ifdef ZOOM_ROW_COPY_VECTORS
    case RowCopyPath::Ssse3:
        CopySsse3(m_columns, m_windows.data(), m_controls.data(), in, out);
        return;
    case RowCopyPath::Avx2:
        CopyAvx2(m_columns, m_windows.data(), m_controls.data(), in, out);
        return;
    case RowCopyPath::Avx512Vbmi:
        CopyAvx512Vbmi(m_columns, m_windows.data(), m_controls.data(), in, out);
        return;
#else
    case RowCopyPath::Ssse3:
    case RowCopyPath::Avx2:
    case RowCopyPath::Avx512Vbmi:
        break;
#endif
    }
}

}
