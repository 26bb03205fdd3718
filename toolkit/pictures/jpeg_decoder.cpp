// SPDX-License-Identifier: MIT
#include "toolkit/pictures/jpeg_decoder.h"

#include "toolkit/graphics/bitmap.h"
#include "toolkit/pictures/jpeg_coefficient_arrays.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace toolkit {

// Nothing in this file may have a destructor between a setjmp and its longjmp.

namespace {

    struct ErrorManager {
        jpeg_error_mgr base;
        std::jmp_buf jump;
        bool given_up { false };
    };

    // libjpeg calls its progress monitor between rows, in the pass that reads a
    // progressive picture's scans as in the output pass: where a decode that is
    // no longer wanted can leave.
    struct GiveUpMonitor {
        jpeg_progress_mgr base;
        const std::atomic<bool>* give_up;
    };

    [[noreturn]] void JumpOnError(j_common_ptr info)
    {
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
    }

    // Level -1 is a warning, which libjpeg raises for corrupt or truncated data;
    // a picture with holes in it is an error to us. Trace messages are dropped.
    void JumpOnWarning(j_common_ptr info, int level)
    {
        if (level < 0)
            JumpOnError(info);
    }

    void Silent(j_common_ptr)
    {
    }

    void GiveUpWhenAsked(j_common_ptr info)
    {
        if (reinterpret_cast<GiveUpMonitor*>(info->progress)->give_up->load(std::memory_order_relaxed)) {
            reinterpret_cast<ErrorManager*>(info->err)->given_up = true;
            JumpOnError(info);
        }
    }

    void Prepare(jpeg_decompress_struct& info, ErrorManager& errors)
    {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = JumpOnError;
        errors.base.emit_message = JumpOnWarning;
        errors.base.output_message = Silent;
    }

    // Ink to light: each of R, G, B is what its ink and the black leave of it.
    // Adobe's files, which say so in their APP14 marker, store the inks inverted.
    void CmykToBgr(const JSAMPLE* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted)
    {
        for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
            unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            bgr[0] = uint8_t((y * k + 127) / 255);
            bgr[1] = uint8_t((m * k + 127) / 255);
            bgr[2] = uint8_t((c * k + 127) / 255);
        }
    }

    int Failure(jpeg_decompress_struct& info, const ErrorManager& errors)
    {
        int code = errors.given_up ? k_decode_given_up : errors.base.msg_code;
        jpeg_destroy_decompress(&info);
        return code ? code : -1;
    }

}

int ReadJpegHeader(const uint8_t* data, size_t size, JpegHeader& header)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    Prepare(info, errors);
    if (setjmp(errors.jump))
        return Failure(info, errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    header.width = int(info.image_width);
    header.height = int(info.image_height);
    header.grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
    header.progressive = jpeg_has_multiple_scans(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

CoefficientMemory DefaultCoefficientMemory()
{
#ifdef ZOOM_HUGE_PAGE_COEFFICIENTS
    return CoefficientMemory::HugePages;
#else
    return CoefficientMemory::Library;
#endif
}

int DecodeJpeg(const uint8_t* data, size_t size, TBitmap& bitmap, CoefficientMemory memory,
    const std::atomic<bool>* give_up)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    JpegCoefficientArrays arrays;
    GiveUpMonitor monitor {};
    monitor.base.progress_monitor = GiveUpWhenAsked;
    monitor.give_up = give_up;
    Prepare(info, errors);
    if (setjmp(errors.jump))
        return Failure(info, errors);
    jpeg_create_decompress(&info);
    if (give_up)
        info.progress = &monitor.base;
    if (memory == CoefficientMemory::HugePages)
        KeepCoefficientsInHugePages(info, arrays);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 1;
    info.dct_method = JDCT_FLOAT;
    info.do_block_smoothing = TRUE;
    info.quantize_colors = FALSE;
    info.buffered_image = FALSE;
    // Straight into the bitmap's layout; print inks (CMYK, YCCK) through a row of their own.
    bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    if (int(info.output_width) != bitmap.Width() || int(info.output_height) != bitmap.Height()) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    if (inks) {
        // From libjpeg's pool: freed with the decompressor, whichever way it ends.
        JSAMPARRAY ink_row = (*info.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1);
        bool inverted = info.saw_Adobe_marker;
        while (info.output_scanline < info.output_height) {
            uint8_t* row = bitmap.Row(int(info.output_scanline));
            jpeg_read_scanlines(&info, ink_row, 1);
            CmykToBgr(ink_row[0], row, info.output_width, inverted);
        }
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bitmap.Row(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

}
