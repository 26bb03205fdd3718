// SPDX-License-Identifier: MIT
#include "toolkit/graphics/text_libraries.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace toolkit {

void PrepareTextLibraries()
{
}

bool RoomForFontConfiguration()
{
    // What the start-up's threads take beside the reading, the picture's decode above all:
    // with 21 MB in use when the reading began, limits of 46 and 50 MB let it crash, and
    // 62 MB and more let the window come up.
    constexpr rlim_t k_room = 40u << 20;
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    // The address space in use, in pages, is the first field.
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm)
        std::fclose(statm);
    if (!read)
        return true;
    rlim_t used = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used && limit.rlim_cur - used >= k_room;
}

}
