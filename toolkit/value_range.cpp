// SPDX-License-Identifier: MIT
#include "toolkit/value_range.h"

#include "toolkit/core/assert.h"

#include <algorithm>

namespace toolkit {

bool ValueRange::SetPosition(int value)
{
    // The bounds setters keep the range ordered before they come here.
    ZOOM_ASSERT(m_min <= m_max);
    value = Clamp(value);
    if (value == m_position)
        return false;
    m_position = value;
    return true;
}

bool ValueRange::SetMin(int value)
{
    m_min = value;
    // Raising Max along with Min keeps Min <= Max, which SetPosition asserts on entry.
    if (m_max < m_min)
        m_max = m_min;
    return SetPosition(m_position);
}

bool ValueRange::SetMax(int value)
{
    m_max = value;
    if (m_min > m_max)
        m_min = m_max;
    return SetPosition(m_position);
}

int ThumbOffset(const ValueRange& range, int position, int travel)
{
    // Computed in 64 bits so that Max minus Min cannot overflow int; adding span/2 before dividing
    // rounds to the nearest pixel. Example: Min 0, Max 10, travel 100 and position 3 give (300 +
    // 5) / 10 = 30. When Min equals Max, the thumb stays at 0.
    int64_t span = int64_t(range.Max()) - range.Min();
    if (span <= 0 || travel <= 0)
        return 0;
    int64_t from_min = int64_t(range.Clamp(position)) - range.Min();
    return int((from_min * travel + span / 2) / span);
}

int PositionAtThumbOffset(const ValueRange& range, int offset, int travel)
{
    if (travel <= 0)
        return range.Min();
    int64_t along = std::clamp(offset, 0, travel);
    int64_t span = int64_t(range.Max()) - range.Min();
    // Adding travel/2 rounds to the nearest position. Example: Min 0, Max 10, travel 100 and
    // offset 34 give 0 + (340 + 50) / 100 = 3.
    return int(range.Min() + (along * span + travel / 2) / travel);
}

}
