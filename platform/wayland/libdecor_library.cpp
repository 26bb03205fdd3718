// SPDX-License-Identifier: MIT
#include "platform/wayland/libdecor_library.h"

#include <dlfcn.h>
#include <link.h>
#include <string_view>

namespace platform {

// Only a load that resolves every function sets loaded. A failed attempt leaves it false, so the
// next call tries dlopen again.
const LibdecorLibrary* LibdecorLibrary::Get(std::string& failure)
{
    static LibdecorLibrary library;
    static bool loaded = false;
    if (loaded)
        return &library;
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps libdecor's symbols out of
    // the global namespace.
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
    // Expands to one lookup for each function in ZOOM_LIBDECOR_FUNCTIONS, in list order. The first
    // missing one closes the handle and reports its name.
    ZOOM_LIBDECOR_FUNCTIONS(ZOOM_LIBDECOR_RESOLVE)
#undef ZOOM_LIBDECOR_RESOLVE
    loaded = true;
    return &library;
}

bool LibdecorLibrary::PluginLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // An object may have no name (the main program's entry is empty), which is read as an
            // empty path.
            std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is
            // taken.
            std::string_view file = path.substr(path.rfind('/') + 1);
            // The plugins are libdecor-NAME.so beside the library itself, libdecor-0.so.0.
            bool plugin = file.starts_with("libdecor-") && !file.starts_with("libdecor-0.so");
            *static_cast<bool*>(data) |= plugin;
            // A nonzero return stops dl_iterate_phdr at the first plugin found.
            return plugin ? 1 : 0;
        },
        &found);
    return found;
}

}
