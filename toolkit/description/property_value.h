// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One value as a form description stores it, and the line it stands on. What
/// the value means, and whether it suits the property, is for whoever applies it.
struct PropertyValue {
    enum class Kind { Integer, Identifier, String, Set, Binary };

    Kind kind { Kind::Integer };
    int line { 1 };
    int64_t integer { 0 };
    /// An identifier's or a string's text.
    std::string text {};
    /// A set's identifiers.
    std::vector<std::string> items {};
    std::vector<uint8_t> bytes {};
};
