#pragma once

/// The value rules of a slider, apart from any drawing or input: the range,
/// the position kept inside it, and the line and page steps.
class TrackBarRange {
public:
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    int LineSize() const { return m_line_size; }
    int PageSize() const { return m_page_size; }

    int Clamp(int value) const { return value < m_min ? m_min : value > m_max ? m_max : value; }
    /// The position `steps` line or page steps away, clamped.
    int Stepped(int steps, int step_size) const
    {
        return Clamp(int(long(m_position) + long(steps) * step_size));
    }

    /// Stores the clamped value; true when the position changed.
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
