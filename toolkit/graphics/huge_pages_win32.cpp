// SPDX-License-Identifier: MIT
#include "toolkit/graphics/huge_pages.h"

#include <cstdint>

// The memory API alone, not <windows.h>.
#include <memoryapi.h>

// Windows gives large pages only to accounts with a privilege ordinary users
// lack, so here the buffers are ordinary committed memory; discarding
// decommits and recommits, which reads as zeros again.

namespace toolkit {

namespace {

    // The span discards are made in, as on Linux; a multiple of the 64 KiB allocation granularity.
    constexpr uintptr_t k_huge_page = uintptr_t(2) << 20;

}

void* AllocateLarge(size_t bytes) noexcept
{
    return VirtualAlloc(nullptr, bytes ? bytes : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* memory, size_t) noexcept
{
    if (memory)
        VirtualFree(memory, 0, MEM_RELEASE);
}

void DiscardLarge(void* start, size_t bytes) noexcept
{
    if (bytes == 0)
        return;
    VirtualFree(start, bytes, MEM_DECOMMIT);
    VirtualAlloc(start, bytes, MEM_COMMIT, PAGE_READWRITE);
}

char* AlignDownToHugePage(char* address) noexcept
{
    return address - (reinterpret_cast<uintptr_t>(address) & (k_huge_page - 1));
}

size_t LargeBufferSize(size_t bytes) noexcept
{
    // No huge pages to fill: rounding up would only waste memory.
    return bytes;
}

}
