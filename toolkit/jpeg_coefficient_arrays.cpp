/*
 * Lets libjpeg keep its block (coefficient) arrays in large, system-mapped memory by replacing
 * five hooks of the decompressor's memory manager, each chaining to the hook it replaced where one
 * is saved. Each request only records a header in a linked list reached through client_data, and
 * realization gives every header without memory its block and a table of row pointers. Access
 * hands out those row pointers directly after a bounds check. The blocks are given back when the
 * image pool is freed or the manager destroys itself, always before the saved hook frees the
 * headers.
 */
#include "toolkit/jpeg_coefficient_arrays.h"

#include "toolkit/huge_pages.h"

#include <jerror.h>

// Called from inside libjpeg: failures go through its error_exit, never as exceptions.

struct JpegCoefficientArray {
    JpegCoefficientArray* next;
    int pool;
    JDIMENSION blocks_per_row;
    JDIMENSION rows;
    JBLOCKARRAY row_pointers;
    void* memory;
    size_t bytes;
};

namespace {

// client_data is pointed at the caller's JpegCoefficientArrays by KeepCoefficientsInHugePages, and
// every hook below relies on that.
JpegCoefficientArrays& ArraysOf(j_common_ptr info)
{
    return *static_cast<JpegCoefficientArrays*>(info->client_data);
}

// libjpeg requires error_exit not to return, so control leaves through the application's handler;
// msg_code chooses the message it reports.
[[noreturn]] void Fail(j_common_ptr info, int code)
{
    info->err->msg_code = code;
    (*info->err->error_exit)(info);
    __builtin_unreachable();
}

jvirt_barray_ptr Request(
    j_common_ptr info, int pool, boolean, JDIMENSION blocks_per_row, JDIMENSION rows, JDIMENSION)
{
    // Only the image pool is accepted, because the list is released together with that pool in
    // FreePool.
    if (pool != JPOOL_IMAGE)
        Fail(info, JERR_BAD_POOL_ID);
    auto* array = static_cast<JpegCoefficientArray*>(
        (*info->mem->alloc_small)(info, pool, sizeof(JpegCoefficientArray)));
    *array = { ArraysOf(info).first, pool, blocks_per_row, rows, nullptr, nullptr, 0 };
    ArraysOf(info).first = array;
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

void Realize(j_common_ptr info)
{
    // The saved hook still realizes whatever was requested through the hooks left in place.
    ArraysOf(info).realize_virt_arrays(info);
    for (JpegCoefficientArray* array = ArraysOf(info).first; array; array = array->next) {
        if (array->memory)
            continue;
        // For example 100 blocks a row and 75 rows of 128-byte JBLOCKs come to 960,000 bytes; a
        // zero size is raised to one byte here and in Release alike.
        array->bytes = size_t(array->blocks_per_row) * array->rows * sizeof(JBLOCK);
        // Fresh mappings are zero-filled, as arrays asked for pre-zeroed must be.
        array->memory = AllocateLarge(array->bytes ? array->bytes : 1);
        if (!array->memory)
            Fail(info, JERR_OUT_OF_MEMORY);
        array->row_pointers = static_cast<JBLOCKARRAY>((*info->mem->alloc_small)(
            info, array->pool, sizeof(JBLOCKROW) * (array->rows ? array->rows : 1)));
        for (JDIMENSION row = 0; row < array->rows; ++row)
            array->row_pointers[row]
                = static_cast<JBLOCKROW>(array->memory) + size_t(row) * array->blocks_per_row;
    }
}

JBLOCKARRAY Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION start_row, JDIMENSION rows, boolean)
{
    auto* array = reinterpret_cast<JpegCoefficientArray*>(handle);
    // The check never subtracts past zero: with 75 rows, start 70 and count 10, 10 > 75 - 70
    // fails; the writable flag is ignored since every row is already in memory.
    if (!array->memory || start_row > array->rows || rows > array->rows - start_row)
        Fail(info, JERR_BAD_VIRTUAL_ACCESS);
    return array->row_pointers + start_row;
}

void Release(j_common_ptr info)
{
    for (JpegCoefficientArray* array = ArraysOf(info).first; array; array = array->next) {
        FreeLarge(array->memory, array->bytes ? array->bytes : 1);
        array->memory = nullptr;
    }
    // The headers live in the image pool that is about to be freed, so the list is dropped with
    // them.
    ArraysOf(info).first = nullptr;
}

void FreePool(j_common_ptr info, int pool)
{
    // Large memory is given back before the saved free_pool frees the small-pool headers that
    // point to it.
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
    // The previous hooks are saved so that each replacement can chain to them.
    arrays = { nullptr, memory.free_pool, memory.self_destruct, memory.realize_virt_arrays };
    info.client_data = &arrays;
    memory.request_virt_barray = Request;
    memory.realize_virt_arrays = Realize;
    memory.access_virt_barray = Access;
    memory.free_pool = FreePool;
    memory.self_destruct = SelfDestruct;
}
