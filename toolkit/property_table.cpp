// SPDX-License-Identifier: MIT
#include "toolkit/property_table.h"

namespace toolkit {

const Property* PropertyTable::Find(std::string_view name) const
{
    for (const PropertyTable* table = this; table; table = table->base) {
        for (const Property& property : table->own) {
            if (property.name == name)
                return &property;
        }
    }
    return nullptr;
}

}
