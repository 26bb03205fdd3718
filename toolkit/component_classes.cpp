// SPDX-License-Identifier: MIT
#include "toolkit/component_classes.h"

#include <vector>

namespace toolkit {

namespace {

    std::vector<ComponentClass>& Registered()
    {
        // A function-local static exists from its first use, even when registration runs from
        // other static initializers.
        static std::vector<ComponentClass> classes;
        return classes;
    }

}

void RegisterComponentClass(const ComponentClass& component_class)
{
    // The first registration of a name is kept.
    if (!FindComponentClass(component_class.name))
        Registered().push_back(component_class);
}

const ComponentClass* FindComponentClass(std::string_view name)
{
    // The returned pointer points into the vector, so it stays valid only until a later
    // registration adds a class.
    for (const ComponentClass& registered : Registered()) {
        if (registered.name == name)
            return &registered;
    }
    return nullptr;
}

}
