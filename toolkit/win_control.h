// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/control.h"
#include "toolkit/graphics/region.h"

#include <vector>

/// A control that can hold other controls and take the keyboard focus. It holds
/// two kinds of children: client children, placed in the control's content
/// coordinates and drawn at a child origin a subclass may move (a scrolled
/// area's content), and frame parts, placed in the control's own coordinates
/// where they stay (a scrolled area's bars), painted after the client children
/// and hit before them.
class TWinControl : public TControl, public toolkit::ControlParent {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    /// The client children in the order they were placed, which is also their painting order.
    const std::vector<TControl*>& Controls() const { return m_controls; }
    const std::vector<TControl*>& FrameParts() const { return m_frame_parts; }

    /// The size of what the control shows, in its own coordinates.
    virtual platform::Size ClientSize() const { return { Width(), Height() }; }
    /// Where the client children show, in the control's coordinates.
    virtual Rect ChildArea() const
    {
        platform::Size client = ClientSize();
        return { 0, 0, client.width, client.height };
    }
    /// Where the client children's origin lies, in the control's coordinates.
    virtual Point ChildOrigin() const { return {}; }
    /// Where a child lies in the control's coordinates now.
    Rect PlacedBounds(const TControl& child) const;
    /// Where a control inside this one (at any depth) has its origin, in this control's coordinates.
    Point PositionOf(const TControl& descendant) const;
    /// The innermost visible control under a point of the control's coordinates;
    /// null where none of its children is.
    TControl* ControlAt(Point at) const;
    /// The part of `area` that no visible opaque child covers.
    toolkit::Region UncoveredArea(const Rect& area) const;

    /// Paints the control's face, then its client children clipped to the child
    /// area, then its frame parts.
    void PaintTree(TCanvas& canvas) override;
    /// Marks part of the control for repainting, in its own coordinates.
    virtual void InvalidateRect(const Rect& area);

    int TabOrder() const { return m_tab_order; }
    void SetTabOrder(int order) { m_tab_order = order; }
    bool TabStop() const { return m_tab_stop; }
    void SetTabStop(bool stop) { m_tab_stop = stop; }
    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    virtual void KeyDown(uint32_t /*key*/, uint32_t /*modifiers*/) { }
    virtual void KeyUp(uint32_t /*key*/, uint32_t /*modifiers*/) { }
    /// Runs when the control gains or loses the focus, or its form is (de)activated.
    virtual void FocusChanged() { Invalidate(); }

    static const toolkit::PropertyTable k_properties;
    const toolkit::PropertyTable& Properties() const override { return k_properties; }

protected:
    friend class TControl;
    /// Makes the control a frame part of this one; SetParent(nullptr) takes it off again.
    void AddFramePart(TControl& part);
    bool IsFramePart(const TControl& child) const;
    virtual void InsertControl(TControl& control);
    virtual void RemoveControl(TControl& control);
    TForm* FormOfChildren() const override { return ParentForm(); }
    const TFont& FontOfChildren() const override { return Font(); }
    TColor ColorOfChildren() const override { return Color(); }
    void ControlBoundsChanged(TControl&) override { }
    void InvalidateChildArea(const TControl& child, const Rect& area) override;
    void DescendantChanged() override;

    // The root of the tree (a form) answers these for every control inside it;
    // a container passes them up.
    /// Gives the keyboard focus to a control inside this one.
    virtual void FocusControl(TWinControl& control);
    /// The control inside this one that has the keyboard focus, or null.
    virtual const TWinControl* FocusedControl() const;
    /// Runs after a control inside this one, at any depth, was taken off its parent.
    virtual void DescendantRemoved(TControl& control);

private:
    std::vector<TControl*> m_controls;
    std::vector<TControl*> m_frame_parts;
    int m_tab_order { 0 };
    bool m_tab_stop { false };
};
