// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/control.h"

#include <vector>

/// A control that can hold other controls and take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    /// The children in the order they were placed, which is also their painting order.
    const std::vector<TControl*>& Controls() const { return m_controls; }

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
    virtual void InsertControl(TControl& control);
    virtual void RemoveControl(TControl& control);
    /// Runs after a child's bounds or visibility changed.
    virtual void ControlBoundsChanged(TControl&) { }
    /// Marks part of the control for repainting on a child's behalf, in this control's coordinates.
    virtual void InvalidateChildArea(const TControl& child, const Rect& area);

private:
    std::vector<TControl*> m_controls;
    int m_tab_order { 0 };
    bool m_tab_stop { false };
};
