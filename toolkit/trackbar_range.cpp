/*
 * Keeps a slider's position inside its bounds: each bounds setter first reorders the pair if
 * needed, then re-clamps the current position through SetPosition.
 */
#include "toolkit/trackbar_range.h"

bool TrackBarRange::SetPosition(int value)
{
    value = Clamp(value);
    if (value == m_position)
        return false;
    m_position = value;
    return true;
}

bool TrackBarRange::SetMin(int value)
{
    m_min = value;
    if (m_max < m_min)
        m_max = m_min;
    return SetPosition(m_position);
}

bool TrackBarRange::SetMax(int value)
{
    m_max = value;
    if (m_min > m_max)
        m_min = m_max;
    return SetPosition(m_position);
}
