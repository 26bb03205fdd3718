// SPDX-License-Identifier: MIT
#include "platform/accessible_value.h"

#include <climits>
#include <cmath>

namespace platform {

ValueAccess AccessibleValueAccess(const AccessibleNode& node)
{
    if (!node.range)
        return ValueAccess::NoValue;
    if (!node.Has(AccessibleState::Settable))
        return ValueAccess::ReadOnly;
    if (!node.Has(AccessibleState::Enabled))
        return ValueAccess::NotEnabled;
    return ValueAccess::Settable;
}

std::optional<int> AccessibleValueOf(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Compared as doubles before the conversion: an int cannot hold what lies outside.
    double rounded = std::round(value);
    if (rounded <= double(INT_MIN))
        return INT_MIN;
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    return int(rounded);
}

}
