// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

namespace toolkit {

/// The 32-bit little-endian number at the start of `bytes`, which holds at least four.
inline uint32_t ReadLittleEndian32(std::span<const uint8_t> bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}
