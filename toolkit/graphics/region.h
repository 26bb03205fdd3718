// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"

#include <vector>

typedef struct _cairo_region cairo_region_t;

namespace toolkit {

/// A set of pixels kept as non-overlapping rectangles: what needs painting.
class Region {
public:
    Region();
    explicit Region(const platform::Rect& rect);
    ~Region();
    Region(Region&& other) noexcept;
    Region& operator=(Region&& other) noexcept;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    void Add(const platform::Rect& rect);
    void Subtract(const platform::Rect& rect);
    bool IsEmpty() const;
    std::vector<platform::Rect> Rects() const;

private:
    cairo_region_t* m_region;
};

}
