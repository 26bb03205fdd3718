// SPDX-License-Identifier: MIT
#include "app/executable_path.h"

std::string ExecutablePathFrom(std::string_view link, std::string_view started_as)
{
    // A link that is empty or names an anonymous memfd file gives no usable path, so the name the
    // program was started by is returned instead.
    if (link.empty() || link.starts_with("/memfd:"))
        return std::string(started_as);
    return std::string(link);
}
