// SPDX-License-Identifier: MIT
#include "toolkit/graphics/huge_pages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace toolkit {

namespace {

    // The huge page of x86-64, and of arm64 with 4 KiB base pages; on a kernel with
    // other pages the advice is only ignored.
    constexpr uintptr_t k_huge_page = uintptr_t(2) << 20;

    size_t PageSize() noexcept
    {
        static const size_t size = size_t(sysconf(_SC_PAGESIZE));
        return size;
    }

}

void* AllocateLarge(size_t bytes) noexcept
{
    // The kernel backs only aligned 2 MiB spans with huge pages: a mapping is
    // asked for one huge page longer and trimmed to start on a boundary.
    if (bytes > SIZE_MAX - k_huge_page)
        return nullptr;
    void* mapped
        = mmap(nullptr, bytes + k_huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* raw = static_cast<char*>(mapped);
    char* start = AlignDownToHugePage(raw + k_huge_page - 1);
    char* end = start + ((bytes + PageSize() - 1) & ~(PageSize() - 1));
    if (start > raw)
        munmap(raw, size_t(start - raw));
    if (raw + bytes + k_huge_page > end)
        munmap(end, size_t(raw + bytes + k_huge_page - end));
#ifdef MADV_HUGEPAGE
    madvise(start, bytes, MADV_HUGEPAGE);
#endif
    return start;
}

void FreeLarge(void* memory, size_t bytes) noexcept
{
    if (memory)
        munmap(memory, bytes);
}

void DiscardLarge(void* start, size_t bytes) noexcept
{
    madvise(start, bytes, MADV_DONTNEED);
}

char* AlignDownToHugePage(char* address) noexcept
{
    return address - (reinterpret_cast<uintptr_t>(address) & (k_huge_page - 1));
}

size_t LargeBufferSize(size_t bytes) noexcept
{
    if (bytes > SIZE_MAX - k_huge_page)
        return bytes;
    size_t whole = (bytes + k_huge_page - 1) & ~size_t(k_huge_page - 1);
    return whole - bytes <= bytes / 8 ? whole : bytes;
}

}
