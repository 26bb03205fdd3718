// SPDX-License-Identifier: MIT
#pragma once

// The classes a form description may create a child of, by name. The program
// registers the ones its forms use, so the reader depends on no control.

#include <memory>
#include <string_view>

class TComponent;
class TControl;

namespace toolkit {

struct ComponentClass {
    std::string_view name;
    std::unique_ptr<TControl> (*make)(TComponent* owner);
};

/// Makes the class known to the reader; registering a name again changes nothing.
void RegisterComponentClass(const ComponentClass& component_class);
/// The class registered under that name, or null.
const ComponentClass* FindComponentClass(std::string_view name);

/// Registers each class under its k_class_name.
template<class... Classes> void RegisterClasses()
{
    (RegisterComponentClass({ Classes::k_class_name,
         [](TComponent* owner) -> std::unique_ptr<TControl> { return std::make_unique<Classes>(owner); } }),
        ...);
}

}
