// SPDX-License-Identifier: MIT
#pragma once

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "toolkit/component.h"
#include "toolkit/control_parent.h"
#include "toolkit/graphics/colors.h"
#include "toolkit/wheel_turn.h"

#include <cstdint>

class TCanvas;
class TFont;
class TForm;
class TWinControl;

using platform::Point;
using platform::Rect;

/// Something with a place on a form: bounds, a parent, visibility, the mouse.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    int Left() const { return m_bounds.x; }
    int Top() const { return m_bounds.y; }
    int Width() const { return m_bounds.width; }
    int Height() const { return m_bounds.height; }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    /// Marks the old and the new area for repainting when anything changes.
    virtual void SetBounds(int left, int top, int width, int height);
    Rect BoundsRect() const { return m_bounds; }

    TWinControl* Parent() const { return m_parent; }
    /// Defined with the container (win_control.cpp): only there are both sides of the link known.
    void SetParent(TWinControl* parent);
    /// The form this control is placed on, or null.
    virtual TForm* ParentForm() const;
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    /// Controls take their parent's font and colour.
    virtual const TFont& Font() const;
    virtual TColor Color() const;

    /// Draws the control with the canvas's origin at its top-left corner.
    virtual void Paint(TCanvas&) { }
    /// Draws the control and, for a container, what it holds on top.
    virtual void PaintTree(TCanvas& canvas) { Paint(canvas); }
    /// True when painting covers every pixel of the bounds, so nothing below needs painting.
    virtual bool IsOpaque() const { return false; }
    /// Marks the whole control for repainting.
    virtual void Invalidate();

    virtual void MouseDown(int button, uint32_t modifiers, Point at);
    virtual void MouseMove(uint32_t modifiers, Point at);
    virtual void MouseUp(int button, uint32_t modifiers, Point at);
    /// The wheel turned over the control; false when the control has no use for it,
    /// and the turn goes on to its parent.
    virtual bool MouseWheel(WheelTurn, uint32_t /*modifiers*/) { return false; }
    /// Ends whatever the mouse started (a drag, an auto-repeat) without finishing it.
    virtual void CancelMode() { }
    virtual void Click();
    /// Runs when the parent's font has changed.
    virtual void FontChanged() { }

    /// Stays the same as long as the control lives, and is never given to another.
    uint64_t AccessibleId() const { return m_accessible_id; }
    /// Fills in what assistive technology is told of the control (role, name, value, its
    /// own states); false for a control it is not shown. Id, bounds and children are the tree's.
    virtual bool DescribeAccessible(platform::AccessibleNode&) const { return false; }
    /// The control this one names to assistive technology (a label tied to a slider), or null.
    virtual const TWinControl* NamedControl() const { return nullptr; }
    /// An assistive client sets the value, as the user's own move would.
    virtual void AccessibleSetValue(int) { }
    /// An assistive client presses a control it was told can be pressed, as a click would.
    virtual void AccessiblePress() { }

    TNotifyEvent OnClick;

    static const toolkit::PropertyTable k_properties;
    const toolkit::PropertyTable& Properties() const override { return k_properties; }

protected:
    /// An accessible id of its own for a part that the control draws itself; never given to another.
    static uint64_t NewAccessibleId();
    virtual void BoundsChanged() { }
    /// Tells the form that what assistive technology is told of the control changed; a
    /// change that repaints the control tells it already.
    void DescriptionChanged();
    /// Stores a setting that changes only how the control looks.
    template<class T> void SetAndInvalidate(T& field, T value)
    {
        if (field == value)
            return;
        field = std::move(value);
        Invalidate();
    }

private:
    Rect m_bounds;
    uint64_t m_accessible_id;
    TWinControl* m_parent { nullptr };
    /// The parent again, as what the control asks of it.
    toolkit::ControlParent* m_parent_link { nullptr };
    bool m_visible { true };
    bool m_pressed_inside { false };
};
