// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

/// The bytes of the resource linked into the executable under this name.
/// Throws Exception when there is none.
std::span<const uint8_t> FindResource(std::string_view name);
