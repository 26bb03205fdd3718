#pragma once

// A progressive picture is decoded from whole-image coefficient arrays, about
// six bytes a pixel. libjpeg takes them from malloc, where every page faults
// on first touch; this keeps them in huge-page memory instead, given back to
// the system as soon as the decode is finished.

#include <cstdio>

#include <jpeglib.h>

struct JpegCoefficientArray;

/// Owned by the caller, alive as long as the decompressor.
struct JpegCoefficientArrays {
    JpegCoefficientArray* first { nullptr };
    void (*free_pool)(j_common_ptr, int) { nullptr };
    void (*self_destruct)(j_common_ptr) { nullptr };
    void (*realize_virt_arrays)(j_common_ptr) { nullptr };
};

/// Takes over the decompressor's block arrays; call right after jpeg_create_decompress.
void KeepCoefficientsInHugePages(jpeg_decompress_struct& info, JpegCoefficientArrays& arrays);
