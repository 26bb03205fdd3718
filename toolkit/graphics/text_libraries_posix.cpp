// SPDX-License-Identifier: MIT
#include "toolkit/graphics/text_libraries.h"

#include <cstdio>
#include <initializer_list>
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
    // The address space in use, then the private writable memory (data and stack) that the
    // data limit counts, in pages: the first and the sixth field.
    unsigned long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    bool read = statm
        && std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &size, &resident, &shared, &text, &library, &data)
            == 6;
    if (statm)
        std::fclose(statm);
    if (!read)
        return true;
    struct Limited {
        int resource;
        unsigned long pages;
    };
    for (Limited limited : { Limited { RLIMIT_AS, size }, Limited { RLIMIT_DATA, data } }) {
        rlimit limit {};
        if (getrlimit(limited.resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            continue;
        rlim_t used = rlim_t(limited.pages) * rlim_t(sysconf(_SC_PAGESIZE));
        if (limit.rlim_cur <= used || limit.rlim_cur - used < k_room)
            return false;
    }
    return true;
}

}
