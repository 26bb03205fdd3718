// SPDX-License-Identifier: MIT
#pragma once

// Performance: serves the slider step (bench/slider_step_bench.cpp, bench/step_on_server.cpp); the plain
// alternative is drawing the same parts again on every paint.

#include "platform/backend.h"

#include <cstdint>
#include <vector>

class TCanvas;

namespace toolkit {

/// Pixels drawn once and copied onto canvases for as long as what they show stays the same:
/// the drawing is done again only for another size or another key, which names everything
/// the pixels' look depends on.
class CachedPixels {
public:
    /// Whether the pixels were last drawn at this size for this key.
    bool Holds(platform::Size size, const std::vector<int64_t>& key) const
    {
        return size == m_size && key == m_key;
    }
    /// Fresh pixels of the size for the key, all black: draw them on the canvas of Pixels().
    void Reset(platform::Size size, std::vector<int64_t> key);
    platform::PixelBuffer Pixels();

private:
    platform::Size m_size;
    std::vector<int64_t> m_key;
    std::vector<uint32_t> m_pixels;
};

}
