// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

// A screen read back from the compositor, 0xRRGGBB pixels.
struct Screenshot {
    int width { 0 };
    int height { 0 };
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0xFFFFFFFFu
                                                           : pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

}
