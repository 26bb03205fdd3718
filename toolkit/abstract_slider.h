// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/timer.h"
#include "toolkit/value_range.h"
#include "toolkit/win_control.h"

#include <chrono>

/// What the slider and the scroll bars share: a value range, a thumb that
/// travels along the control, the mouse dragging it, and presses beside it that
/// step the position towards the pointer, repeating while the button is held.
class TAbstractSlider : public TWinControl {
public:
    int Min() const { return m_range.Min(); }
    int Max() const { return m_range.Max(); }
    int Position() const { return m_range.Position(); }
    int LineSize() const { return m_range.LineSize(); }
    int PageSize() const { return m_range.PageSize(); }

    void MouseDown(int button, uint32_t modifiers, Point at) override;
    void MouseMove(uint32_t modifiers, Point at) override;
    void MouseUp(int button, uint32_t modifiers, Point at) override;
    void CancelMode() override;

protected:
    /// How long a press waits before it repeats, and then how often it does.
    struct RepeatRate {
        std::chrono::milliseconds first;
        std::chrono::milliseconds then;
    };
    /// What a press outside the thumb does.
    enum class Press { None, LineBack, LineForward, Page };

    TAbstractSlider(TComponent* owner, RepeatRate rate);

    toolkit::ValueRange& Values() { return m_range; }
    const toolkit::ValueRange& Values() const { return m_range; }

    virtual bool Horizontal() const = 0;
    /// Where along the control the thumb's travel starts.
    virtual int TravelStart() const = 0;
    /// How far the thumb can travel.
    virtual int Travel() const = 0;
    virtual int ThumbLengthAlong() const = 0;
    /// A move the user made: one step, a page, a drag.
    virtual void UserMove(int position) = 0;
    /// The mouse let go of what it held; `dragged` when that was the thumb.
    virtual void MoveEnded(bool dragged) = 0;
    /// False while the mouse has nothing to move (a slider without its thumb).
    virtual bool TakesMouse() const { return true; }
    /// What a press at a point off the thumb does; paging by default.
    virtual Press PressAt(Point) const { return Press::Page; }

    int Along(Point p) const { return Horizontal() ? p.x : p.y; }
    int Length() const { return Horizontal() ? Width() : Height(); }
    /// Where along the control the thumb starts.
    int ThumbStart() const { return TravelStart() + toolkit::ThumbOffset(m_range, Position(), Travel()); }
    bool ThumbHeld() const { return m_mode == Mode::Dragging; }

private:
    enum class Mode { Idle, Dragging, Stepping };

    void StepTowardsPointer();

    toolkit::ValueRange m_range;
    RepeatRate m_rate;
    Mode m_mode { Mode::Idle };
    Press m_press { Press::None };
    int m_grab_offset { 0 };
    int m_page_direction { 0 };
    Point m_pointer;
    TRepeatTimer m_repeat;
};
