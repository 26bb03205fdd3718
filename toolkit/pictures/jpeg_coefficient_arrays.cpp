// SPDX-License-Identifier: MIT
#include "toolkit/pictures/jpeg_coefficient_arrays.h"

#include "toolkit/graphics/huge_pages.h"

#include <cstdint>

#include <jerror.h>

namespace toolkit {

// Called from inside libjpeg: failures go through its error_exit, never as exceptions.

struct JpegCoefficientArray {
    JpegCoefficientArray* next;
    int pool;
    JDIMENSION blocks_per_row;
    JDIMENSION rows;
    JBLOCKARRAY row_pointers;
    // Rows above this one are not read again.
    JDIMENSION rows_done;
    JDIMENSION rows_laid_out;
};

struct JpegCoefficientRow {
    JpegCoefficientArray* array;
    JDIMENSION row;
};

namespace {

    JpegCoefficientArrays& ArraysOf(j_common_ptr info)
    {
        return *static_cast<JpegCoefficientArrays*>(info->client_data);
    }

    [[noreturn]] void Fail(j_common_ptr info, int code)
    {
        info->err->msg_code = code;
        (*info->err->error_exit)(info);
        __builtin_unreachable();
    }

    size_t RowBytes(const JpegCoefficientArray& array)
    {
        return size_t(array.blocks_per_row) * sizeof(JBLOCK);
    }

    jvirt_barray_ptr Request(
        j_common_ptr info, int pool, boolean, JDIMENSION blocks_per_row, JDIMENSION rows, JDIMENSION)
    {
        if (pool != JPOOL_IMAGE)
            Fail(info, JERR_BAD_POOL_ID);
        auto* array = static_cast<JpegCoefficientArray*>(
            (*info->mem->alloc_small)(info, pool, sizeof(JpegCoefficientArray)));
        *array = { ArraysOf(info).first, pool, blocks_per_row, rows, nullptr, 0, 0 };
        ArraysOf(info).first = array;
        return reinterpret_cast<jvirt_barray_ptr>(array);
    }

    // The array whose next row lies next in memory: the one whose bottom edge is
    // highest in the picture, so that components of different heights advance together.
    JpegCoefficientArray* NextToLayOut(JpegCoefficientArray* first)
    {
        JpegCoefficientArray* best = nullptr;
        for (JpegCoefficientArray* array = first; array; array = array->next) {
            if (array->rows_laid_out == array->rows)
                continue;
            // (laid out + 1) / rows, compared without division.
            if (!best
                || uint64_t(array->rows_laid_out + 1) * best->rows
                    < uint64_t(best->rows_laid_out + 1) * array->rows)
                best = array;
        }
        return best;
    }

    void Realize(j_common_ptr info)
    {
        JpegCoefficientArrays& arrays = ArraysOf(info);
        arrays.realize_virt_arrays(info);
        if (arrays.memory || !arrays.first)
            return;
        // Only a decompressor with a single output pass reads the rows just once.
        auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        arrays.give_back = info->is_decompressor && !decompress->buffered_image
            && !(decompress->quantize_colors && decompress->two_pass_quantize);
        for (JpegCoefficientArray* array = arrays.first; array; array = array->next) {
            arrays.bytes += RowBytes(*array) * array->rows;
            arrays.row_count += array->rows;
            array->row_pointers = static_cast<JBLOCKARRAY>((*info->mem->alloc_small)(
                info, array->pool, sizeof(JBLOCKROW) * (array->rows ? array->rows : 1)));
        }
        // Fresh mappings are zero-filled, as arrays asked for pre-zeroed must be.
        // The arrays are written all over before they are read.
        arrays.bytes = LargeBufferSize(arrays.bytes ? arrays.bytes : 1);
        arrays.memory = AllocateLarge(arrays.bytes);
        if (!arrays.memory)
            Fail(info, JERR_OUT_OF_MEMORY);
        arrays.rows = static_cast<JpegCoefficientRow*>((*info->mem->alloc_large)(
            info, JPOOL_IMAGE, sizeof(JpegCoefficientRow) * (arrays.row_count ? arrays.row_count : 1)));
        auto* next = static_cast<JBLOCKROW>(arrays.memory);
        for (size_t i = 0; i < arrays.row_count; ++i) {
            JpegCoefficientArray* array = NextToLayOut(arrays.first);
            JDIMENSION row = array->rows_laid_out++;
            array->row_pointers[row] = next;
            arrays.rows[i] = { array, row };
            next += array->blocks_per_row;
        }
    }

    // Gives back the memory of the rows, from the top, that no array reads again.
    // Only whole huge pages go back, so the pages that stay are not split.
    void GiveBackFinishedRows(JpegCoefficientArrays& arrays)
    {
        size_t& row = arrays.rows_finished;
        for (; row < arrays.row_count && arrays.rows[row].row < arrays.rows[row].array->rows_done; ++row)
            arrays.bytes_finished += RowBytes(*arrays.rows[row].array);
        char* from = static_cast<char*>(arrays.memory) + arrays.bytes_given_back;
        char* to = AlignDownToHugePage(static_cast<char*>(arrays.memory) + arrays.bytes_finished);
        if (to > from) {
            DiscardLarge(from, size_t(to - from));
            arrays.bytes_given_back += size_t(to - from);
        }
    }

    JBLOCKARRAY Access(
        j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION start_row, JDIMENSION rows, boolean writable)
    {
        auto* array = reinterpret_cast<JpegCoefficientArray*>(handle);
        if (!ArraysOf(info).memory || start_row > array->rows || rows > array->rows - start_row)
            Fail(info, JERR_BAD_VIRTUAL_ACCESS);
        // Reading is the output pass, which goes down the picture once and never
        // comes back above the rows it asks for; if it ever did, it would find the
        // rows above given back, and that is an error, never zeros drawn.
        if (!writable && ArraysOf(info).give_back) {
            if (start_row < array->rows_done)
                Fail(info, JERR_BAD_VIRTUAL_ACCESS);
            if (start_row > array->rows_done) {
                array->rows_done = start_row;
                GiveBackFinishedRows(ArraysOf(info));
            }
        }
        return array->row_pointers + start_row;
    }

    void Release(j_common_ptr info)
    {
        JpegCoefficientArrays& arrays = ArraysOf(info);
        FreeLarge(arrays.memory, arrays.bytes);
        arrays.first = nullptr;
        arrays.memory = nullptr;
        arrays.bytes = arrays.bytes_finished = arrays.bytes_given_back = 0;
        arrays.rows = nullptr;
        arrays.row_count = arrays.rows_finished = 0;
        arrays.give_back = false;
    }

    void FreePool(j_common_ptr info, int pool)
    {
        if (pool == JPOOL_IMAGE)
            Release(info);
        ArraysOf(info).free_pool(info, pool);
    }

    void SelfDestruct(j_common_ptr info)
    {
        Release(info);
        ArraysOf(info).self_destruct(info);
    }

}

void KeepCoefficientsInHugePages(jpeg_decompress_struct& info, JpegCoefficientArrays& arrays)
{
    jpeg_memory_mgr& memory = *info.mem;
    arrays = {};
    arrays.free_pool = memory.free_pool;
    arrays.self_destruct = memory.self_destruct;
    arrays.realize_virt_arrays = memory.realize_virt_arrays;
    info.client_data = &arrays;
    memory.request_virt_barray = Request;
    memory.realize_virt_arrays = Realize;
    memory.access_virt_barray = Access;
    memory.free_pool = FreePool;
    memory.self_destruct = SelfDestruct;
}

}
