// SPDX-License-Identifier: MIT
#pragma once

// Wheel messages turned into scroll amounts. WHEEL_DELTA (120) is one notch;
// precision touchpads and high-resolution wheels send parts of one in each
// message. The toolkit gathers parts itself, so each message is handed on as
// the fraction it is, neither held back until a whole notch nor rounded.

#include "platform/backend.h"

#include <cstdint>
#include <optional>

namespace platform {

/// The notches one WM_MOUSEWHEEL or WM_MOUSEHWHEEL turned, from its wparam (the
/// signed delta in the high word); none for another message or a zero delta.
/// A vertical wheel turned away from the user (a positive delta) scrolls up; a
/// horizontal one with a positive delta scrolls right.
std::optional<ScrollAmount> WheelScroll(unsigned message, uintptr_t wparam);

}
