// SPDX-License-Identifier: MIT
#include "toolkit/abstract_slider.h"

#include "platform/keys.h"

TAbstractSlider::TAbstractSlider(TComponent* owner, RepeatRate rate)
    : TWinControl(owner)
    , m_rate(rate)
{
}

void TAbstractSlider::MouseDown(int button, uint32_t modifiers, Point at)
{
    TWinControl::MouseDown(button, modifiers, at);
    // Only the left button starts a press, and only when nothing is already held and the control
    // has something to move.
    if (button != platform::Button::Left || m_mode != Mode::Idle || !TakesMouse())
        return;
    m_pointer = at;
    int thumb = ThumbStart();
    // A press on the thumb drags only where PressAt reports paging; other press kinds fall through
    // to stepping.
    if (Along(at) >= thumb && Along(at) < thumb + ThumbLengthAlong() && PressAt(at) == Press::Page) {
        m_mode = Mode::Dragging;
        // The grab offset keeps the grabbed point under the pointer: pressing 5 pixels into the
        // thumb keeps the thumb's start 5 pixels behind the pointer.
        m_grab_offset = Along(at) - thumb;
        Invalidate();
        return;
    }
    m_press = PressAt(at);
    if (m_press == Press::None)
        return;
    m_mode = Mode::Stepping;
    m_page_direction = Along(at) < thumb ? -1 : 1;
    // The first step happens at once; the timer only repeats it.
    StepTowardsPointer();
    // The step may have run handlers that ended the press already.
    if (m_mode == Mode::Stepping)
        m_repeat.Start(m_rate.first, m_rate.then, [this] { StepTowardsPointer(); });
}

void TAbstractSlider::StepTowardsPointer()
{
    switch (m_press) {
    case Press::LineBack:
        UserMove(m_range.Stepped(-1, LineSize()));
        break;
    case Press::LineForward:
        UserMove(m_range.Stepped(1, LineSize()));
        break;
    case Press::Page: {
        // Paging stops once the thumb has reached the pointer.
        int start = ThumbStart();
        int pointer = Along(m_pointer);
        // Backward paging goes on while the pointer is before the thumb's start, and forward
        // paging while it is at or past the thumb's end.
        bool beyond = m_page_direction < 0 ? pointer < start : pointer >= start + ThumbLengthAlong();
        if (beyond && PressAt(m_pointer) == Press::Page)
            UserMove(m_range.Stepped(m_page_direction, PageSize()));
        break;
    }
    case Press::None:
        break;
    }
}

void TAbstractSlider::MouseMove(uint32_t modifiers, Point at)
{
    TWinControl::MouseMove(modifiers, at);
    m_pointer = at;
    if (m_mode == Mode::Dragging)
        UserMove(
            toolkit::PositionAtThumbOffset(m_range, Along(at) - m_grab_offset - TravelStart(), Travel()));
}

void TAbstractSlider::MouseUp(int button, uint32_t modifiers, Point at)
{
    TWinControl::MouseUp(button, modifiers, at);
    if (button != platform::Button::Left || m_mode == Mode::Idle)
        return;
    // Read before the mode is reset, so MoveEnded can tell whether the thumb was held.
    bool dragged = m_mode == Mode::Dragging;
    m_repeat.Stop();
    m_mode = Mode::Idle;
    m_press = Press::None;
    Invalidate();
    // MoveEnded runs last, after the press state is cleared, so its handlers see an idle slider.
    MoveEnded(dragged);
}

void TAbstractSlider::CancelMode()
{
    m_repeat.Stop();
    // A repaint is needed only if something was held.
    if (m_mode != Mode::Idle)
        Invalidate();
    m_mode = Mode::Idle;
    m_press = Press::None;
}
