// SPDX-License-Identifier: MIT
#pragma once

// Performance: serves the stretch figures (bench/stretch_bench.cpp) and the slider step; the plain
// alternative is RowCopyPath::Plain, one pixel a turn, which every other path matches pixel for pixel.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace toolkit {

/// The ways one row of three-byte pixels is copied into 32-bit ones through a table of columns.
enum class RowCopyPath {
    Plain, // one pixel a turn
    Unrolled, // four pixels a turn
    Ssse3, // two source windows of 16 bytes give four pixels
    Avx2, // four windows of 16 bytes give eight pixels
    Avx512Vbmi, // one window of 128 bytes gives sixteen pixels
};

/// Every path this processor and this build can run, Plain first.
std::vector<RowCopyPath> SupportedRowCopyPaths();
/// The widest of them (Plain in a build without fast paths).
RowCopyPath FastestRowCopyPath();

/// Copies source rows through a table of byte offsets, one for each target pixel, taking the
/// three bytes there as B, G, R and writing 0x00RRGGBB. The vector paths read a whole window
/// of the source row at once: a group of target pixels whose sources do not fit one window,
/// or whose window would run past the row's end, is copied by the unrolled path.
class NearestRowCopy {
public:
    NearestRowCopy(std::span<const uint32_t> columns, size_t row_bytes, RowCopyPath path);

    /// The path taken: the one asked for, or a narrower one where this processor lacks it or
    /// where its windows are too small for the scale.
    RowCopyPath Path() const { return m_path; }
    void Copy(const uint8_t* in, uint32_t* out) const;

private:
    std::span<const uint32_t> m_columns;
    RowCopyPath m_path;
    /// For each window of each group, where it starts in the row, or k_no_window for a group
    /// the unrolled path copies; and for each window its byte shuffle (0x80: a zero byte).
    std::vector<uint32_t> m_windows;
    std::vector<uint8_t> m_controls;
};

}
