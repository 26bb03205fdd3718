// SPDX-License-Identifier: MIT
#include "platform/atspi/dbus_library.h"

#include <dlfcn.h>

namespace platform {

const DBusLibrary* DBusLibrary::Get(std::string& failure)
{
    static DBusLibrary library;
    static bool loaded = false;
    if (loaded)
        return &library;
    // RTLD_NOW resolves all of the library's symbols when it is loaded, and RTLD_LOCAL keeps them
    // out of the global namespace, so they are reached only through dlsym on this handle.
    void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure = std::string("cannot load libdbus-1: ") + (why ? why : "unknown error");
        return nullptr;
    }
#define ZOOM_DBUS_RESOLVE(name)                                                                              \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                \
    if (!library.name) {                                                                                     \
        failure = "libdbus-1 has no " #name;                                                                 \
        dlclose(handle);                                                                                     \
        return nullptr;                                                                                      \
    }
    // Expands to one dlsym per listed function. The first missing one closes the handle and
    // returns null with its name in failure, and loaded stays false, so a later call tries the
    // whole load again.
    ZOOM_DBUS_FUNCTIONS(ZOOM_DBUS_RESOLVE)
#undef ZOOM_DBUS_RESOLVE
    loaded = true;
    return &library;
}

}
