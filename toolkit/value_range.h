// SPDX-License-Identifier: MIT
#pragma once

// The value rules that the slider and the scroll bars share, apart from any
// drawing or input: a range, a position kept inside it, and the line and page
// steps; and where a thumb stands for a position along a travel of pixels.

#include <cstdint>

namespace toolkit {

class ValueRange {
public:
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    int LineSize() const { return m_line_size; }
    int PageSize() const { return m_page_size; }

    int Clamp(int value) const { return value < m_min ? m_min : value > m_max ? m_max : value; }
    /// The position `steps` steps of `step_size` away, clamped, without overflowing.
    int Stepped(int steps, int step_size) const
    {
        int64_t target = int64_t(m_position) + int64_t(steps) * step_size;
        return target < m_min ? m_min : target > m_max ? m_max : int(target);
    }

    /// Stores the clamped value; true when the position changed. Min <= Max
    /// holds on entry: the bounds setters keep it.
    bool SetPosition(int value);
    /// Moves a bound; the other bound follows when they would cross. True when
    /// the position had to move into the new range.
    bool SetMin(int value);
    bool SetMax(int value);
    void SetLineSize(int size) { m_line_size = size; }
    void SetPageSize(int size) { m_page_size = size; }

private:
    int m_min { 0 };
    int m_max { 10 };
    int m_position { 0 };
    int m_line_size { 1 };
    int m_page_size { 2 };
};

/// How far along a travel of `travel` pixels (0 to travel) the thumb of a
/// position stands: Min at 0, Max at travel, rounded to the nearest pixel.
int ThumbOffset(const ValueRange& range, int position, int travel);
/// The position whose thumb stands nearest the offset; offsets beyond either
/// end of the travel give that end's position.
int PositionAtThumbOffset(const ValueRange& range, int offset, int travel);

}
