/*
 * Maps large blocks straight from the kernel as private anonymous memory and asks for huge pages
 * where the system knows that hint; FreeLarge needs the size given to AllocateLarge.
 */
#include "toolkit/huge_pages.h"

#include <sys/mman.h>

void* AllocateLarge(size_t bytes) noexcept
{
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeLarge(void* memory, size_t bytes) noexcept
{
    if (memory)
        munmap(memory, bytes);
}
