// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/core/exception.h"

#include <string>
#include <string_view>

namespace toolkit {

/// The error for a fault at a line of a form description.
inline Exception DescriptionError(std::string_view source, int line, const std::string& what)
{
    return Exception(
        "Form description " + std::string(source) + ", line " + std::to_string(line) + ": " + what);
}

}
