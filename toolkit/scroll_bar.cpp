#include "toolkit/scroll_bar.h"

#include "toolkit/canvas.h"

#include <algorithm>

using platform::Point;
using platform::Rect;

ScrollBarsNeeded NeededScrollBars(platform::Size content, platform::Size client, int thickness)
{
    ScrollBarsNeeded need { content.width > client.width, content.height > client.height };
    if (need.horizontal && !need.vertical)
        need.vertical = content.height > client.height - thickness;
    if (need.vertical && !need.horizontal)
        need.horizontal = content.width > client.width - thickness;
    return need;
}

void TControlScrollBar::Layout(const Rect& bounds, int range, int page, bool visible)
{
    m_bounds = bounds;
    m_range = range;
    m_page = page;
    m_visible = visible;
    if (!visible)
        m_pressed = Part::None;
    SetPosition(visible ? m_position : 0);
}

void TControlScrollBar::SetPosition(int position)
{
    position = std::clamp(position, 0, MaxPosition());
    if (position == m_position)
        return;
    m_position = position;
    if (OnScroll)
        OnScroll();
}

int TControlScrollBar::ArrowLength() const
{
    return std::min(Thickness, Length() / 2);
}

std::pair<int, int> TControlScrollBar::ThumbSpan() const
{
    int track = Length() - 2 * ArrowLength();
    if (m_range <= 0 || track <= 0)
        return { ArrowLength(), 0 };
    int thumb = std::clamp(int(int64_t(track) * m_page / m_range), std::min(track, 8), track);
    int max_position = MaxPosition();
    int offset = max_position ? int(int64_t(track - thumb) * m_position / max_position) : 0;
    return { ArrowLength() + offset, thumb };
}

TControlScrollBar::Part TControlScrollBar::HitTest(Point at) const
{
    int along = Along(at);
    auto [thumb_start, thumb_length] = ThumbSpan();
    if (along < 0 || along >= Length())
        return Part::None;
    if (along < ArrowLength())
        return Part::LineBack;
    if (along >= Length() - ArrowLength())
        return Part::LineForward;
    if (along < thumb_start)
        return Part::PageBack;
    if (along >= thumb_start + thumb_length)
        return Part::PageForward;
    return Part::Thumb;
}

void TControlScrollBar::StepPressedPart()
{
    // Paging stops once the thumb has reached the pointer.
    Part under = HitTest(m_pointer);
    switch (m_pressed) {
    case Part::LineBack:
        ScrollBy(-Increment);
        break;
    case Part::LineForward:
        ScrollBy(Increment);
        break;
    case Part::PageBack:
        if (under == Part::PageBack)
            ScrollBy(-m_page);
        break;
    case Part::PageForward:
        if (under == Part::PageForward)
            ScrollBy(m_page);
        break;
    default:
        break;
    }
}

void TControlScrollBar::MouseDown(Point at)
{
    m_pointer = at;
    m_pressed = HitTest(at);
    if (m_pressed == Part::Thumb) {
        m_drag_offset = Along(at) - ThumbSpan().first;
        if (OnRepaint)
            OnRepaint();
        return;
    }
    StepPressedPart();
    m_repeat.Start(
        std::chrono::milliseconds(400), std::chrono::milliseconds(50), [this] { StepPressedPart(); });
}

void TControlScrollBar::MouseMove(Point at)
{
    m_pointer = at;
    if (m_pressed != Part::Thumb)
        return;
    int travel = Length() - 2 * ArrowLength() - ThumbSpan().second;
    if (travel <= 0)
        return;
    int offset = std::clamp(Along(at) - m_drag_offset - ArrowLength(), 0, travel);
    SetPosition(int((int64_t(offset) * MaxPosition() + travel / 2) / travel));
}

void TControlScrollBar::MouseUp()
{
    bool was_thumb = m_pressed == Part::Thumb;
    m_pressed = Part::None;
    m_repeat.Stop();
    if (was_thumb && OnRepaint)
        OnRepaint();
}

void TControlScrollBar::Paint(TCanvas& canvas) const
{
    bool horizontal = m_kind == TScrollBarKind::Horizontal;
    int arrow = ArrowLength();
    auto along_rect = [&](int start, int length) {
        return horizontal ? Rect { start, 0, length, m_bounds.height }
                          : Rect { 0, start, m_bounds.width, length };
    };
    canvas.FillRect({ 0, 0, m_bounds.width, m_bounds.height }, clScrollBar);

    auto draw_arrow = [&](Rect box, bool back) {
        canvas.FillRect(box, clBtnFace);
        canvas.FrameRect(box, clBtnShadow);
        // A small solid triangle, pointing away from the track.
        int cx = box.x + box.width / 2, cy = box.y + box.height / 2;
        for (int i = 0; i < 4; ++i) {
            int offset = back ? i - 2 : 1 - i;
            Rect line = horizontal ? Rect { cx + offset, cy - i, 1, 2 * i + 1 }
                                   : Rect { cx - i, cy + offset, 2 * i + 1, 1 };
            canvas.FillRect(line, clBtnText);
        }
    };
    draw_arrow(along_rect(0, arrow), true);
    draw_arrow(along_rect(Length() - arrow, arrow), false);

    auto [thumb_start, thumb_length] = ThumbSpan();
    if (thumb_length > 0) {
        Rect thumb = along_rect(thumb_start, thumb_length);
        canvas.FillRect(thumb, m_pressed == Part::Thumb ? clBtnShadow : TColor(0xCDCDCD));
        canvas.FrameRect(thumb, clBtnShadow);
    }
}
