// SPDX-License-Identifier: MIT
#include "platform/wayland/libdecor_library.h"

#include <dlfcn.h>

namespace platform {

const LibdecorLibrary* LibdecorLibrary::Get(std::string& failure)
{
    static LibdecorLibrary library;
    static bool loaded = false;
    if (loaded)
        return &library;
    void* handle = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure = std::string("cannot load libdecor-0.so.0: ") + (why ? why : "unknown error");
        return nullptr;
    }
#define ZOOM_LIBDECOR_RESOLVE(name)                                                                          \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                \
    if (!library.name) {                                                                                     \
        failure = "libdecor-0.so.0 has no " #name;                                                           \
        dlclose(handle);                                                                                     \
        return nullptr;                                                                                      \
    }
    ZOOM_LIBDECOR_FUNCTIONS(ZOOM_LIBDECOR_RESOLVE)
#undef ZOOM_LIBDECOR_RESOLVE
    loaded = true;
    return &library;
}

}
