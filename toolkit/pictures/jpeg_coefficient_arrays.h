// SPDX-License-Identifier: MIT
#pragma once

// Performance: serves the decode time and peak RSS (bench/decode_bench.cpp, bench/first_paint.cpp); the plain
// alternative, libjpeg's own memory manager, stays selectable (CoefficientMemory::Library).

// A progressive picture is decoded from whole-image coefficient arrays, about
// six bytes a pixel. libjpeg takes them from malloc, where every page faults
// on first touch; this keeps them in one huge-page mapping instead, the rows
// of all components interleaved top to bottom. The output pass reads them top
// to bottom too, so the rows it has left behind go back to the system while
// the picture's own rows are being filled: the two never peak together.

#include <cstdio>

#include <jpeglib.h>

namespace toolkit {

struct JpegCoefficientArray;
struct JpegCoefficientRow;

/// Owned by the caller, alive as long as the decompressor.
struct JpegCoefficientArrays {
    JpegCoefficientArray* first { nullptr };
    void* memory { nullptr };
    size_t bytes { 0 };
    // The rows in the order they lie in memory; how many of them from the top
    // are no longer read, the bytes they take, and how much of that went back.
    JpegCoefficientRow* rows { nullptr };
    size_t row_count { 0 };
    size_t rows_finished { 0 };
    size_t bytes_finished { 0 };
    size_t bytes_given_back { 0 };
    bool give_back { false };
    void (*free_pool)(j_common_ptr, int) { nullptr };
    void (*self_destruct)(j_common_ptr) { nullptr };
    void (*realize_virt_arrays)(j_common_ptr) { nullptr };
};

/// Takes over the decompressor's block arrays, and its client_data to find
/// `arrays` again; call right after jpeg_create_decompress.
void KeepCoefficientsInHugePages(jpeg_decompress_struct& info, JpegCoefficientArrays& arrays);

}
