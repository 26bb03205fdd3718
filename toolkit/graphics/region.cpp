// SPDX-License-Identifier: MIT
#include "toolkit/graphics/region.h"

#include <cairo.h>

#include <new>
#include <utility>

namespace toolkit {

namespace {

    cairo_rectangle_int_t ToCairo(const platform::Rect& r)
    {
        return { r.x, r.y, r.width, r.height };
    }

    // cairo reports a failed creation through the region's status; any status but success becomes
    // std::bad_alloc.
    cairo_region_t* Checked(cairo_region_t* region)
    {
        if (cairo_region_status(region) != CAIRO_STATUS_SUCCESS)
            throw std::bad_alloc();
        return region;
    }

}

Region::Region()
    : m_region(Checked(cairo_region_create()))
{
}

Region::Region(const platform::Rect& rect)
    : Region()
{
    Add(rect);
}

Region::~Region()
{
    if (m_region)
        cairo_region_destroy(m_region);
}

// The moved-from object is left holding null, which its destructor checks for.
Region::Region(Region&& other) noexcept
    : m_region(std::exchange(other.m_region, nullptr))
{
}

Region& Region::operator=(Region&& other) noexcept
{
    // Swapping hands this object's old region to other, whose destructor frees it.
    std::swap(m_region, other.m_region);
    return *this;
}

void Region::Add(const platform::Rect& rect)
{
    // Empty rectangles are dropped before reaching cairo, so they never change the region.
    if (rect.IsEmpty())
        return;
    cairo_rectangle_int_t r = ToCairo(rect);
    cairo_region_union_rectangle(m_region, &r);
}

void Region::Subtract(const platform::Rect& rect)
{
    if (rect.IsEmpty())
        return;
    cairo_rectangle_int_t r = ToCairo(rect);
    cairo_region_subtract_rectangle(m_region, &r);
}

bool Region::IsEmpty() const
{
    return cairo_region_is_empty(m_region);
}

std::vector<platform::Rect> Region::Rects() const
{
    // cairo keeps the region as non-overlapping rectangles. They are copied out by index into a
    // vector sized to their count, which is empty for an empty region.
    std::vector<platform::Rect> rects(size_t(cairo_region_num_rectangles(m_region)));
    for (size_t i = 0; i < rects.size(); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(m_region, int(i), &r);
        rects[i] = { r.x, r.y, r.width, r.height };
    }
    return rects;
}

}
