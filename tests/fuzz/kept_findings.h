// SPDX-License-Identifier: MIT
#pragma once

// The inputs a fuzz target once found trouble with, kept in tests/fuzz/regressions/ under the
// target's name: <target>-<what it found>.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace fuzz {

/// The kept inputs whose names start with the prefix, each whole.
inline std::vector<std::vector<uint8_t>> KeptFindings(std::string_view prefix)
{
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(ZOOM_FUZZ_REGRESSIONS)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

}
