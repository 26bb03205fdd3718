// SPDX-License-Identifier: MIT
#include "toolkit/description/resources.h"

#include "toolkit/core/exception.h"

#include <string>

namespace {

// Emitted by the build (cmake/embed_resources.cmake); ends with a null entry.
struct ResourceEntry {
    const char* name;
    const uint8_t* begin;
    const uint8_t* end;
};

}

// The name the embedding assembly defines (cmake/embed_resources.cmake).
extern "C" const ResourceEntry zoom_resource_table[]; // NOLINT(readability-identifier-naming)

std::span<const uint8_t> FindResource(std::string_view name)
{
    for (const ResourceEntry* entry = zoom_resource_table; entry->name; ++entry) {
        if (name == entry->name)
            return { entry->begin, entry->end };
    }
    throw Exception("Resource " + std::string(name) + " not found");
}
