// SPDX-License-Identifier: MIT
#pragma once

// The executable's resources for a program whose form description changes at
// run time: linked in place of the embedded table, it answers TFORM1 with the
// text given last and MAINICON with a blank icon.

#include <cstdint>
#include <span>

namespace fuzz {

/// The text the main window reads as its description from now on; it must outlive the reading.
void UseAsDescription(std::span<const uint8_t> text);

}
