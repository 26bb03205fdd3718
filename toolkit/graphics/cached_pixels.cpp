// SPDX-License-Identifier: MIT
#include "toolkit/graphics/cached_pixels.h"

#include <utility>

namespace toolkit {

void CachedPixels::Reset(platform::Size size, std::vector<int64_t> key)
{
    m_size = size;
    m_key = std::move(key);
    // Width times height pixels, all zero, black. Reallocation can move them, so take Pixels()
    // after Reset.
    m_pixels.assign(size_t(size.width) * size_t(size.height), 0);
}

platform::PixelBuffer CachedPixels::Pixels()
{
    return { reinterpret_cast<uint8_t*>(m_pixels.data()), m_size.width, m_size.height, m_size.width * 4 };
}

}
