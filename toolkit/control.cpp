// SPDX-License-Identifier: MIT
#include "toolkit/control.h"

#include "platform/keys.h"
#include "toolkit/property_table.h"

uint64_t TControl::NewAccessibleId()
{
    // Ids start at 1 and go up by one per call; controls and their drawn parts share this counter,
    // so no id is given twice.
    static uint64_t last = 0;
    return ++last;
}

TControl::TControl(TComponent* owner)
    : TComponent(owner)
    , m_accessible_id(NewAccessibleId())
{
}

TControl::~TControl()
{
    // Unlinks from the parent, so the parent no longer points at this control.
    SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Edges are sums: kept well inside int, whatever a handler asks for.
    Rect bounds { platform::ClampedCoordinate(left), platform::ClampedCoordinate(top),
        platform::ClampedExtent(width), platform::ClampedExtent(height) };
    // Unchanged bounds invalidate nothing and tell no one.
    if (bounds == m_bounds)
        return;
    // Invalidate reads m_bounds, so calling it before and after the assignment marks both areas.
    // Moving a control of width 20 from x = 0 to x = 50 repaints columns 0 to 19 and 50 to 69.
    Invalidate();
    m_bounds = bounds;
    Invalidate();
    // The control hears of the change first, then the parent, both after the new bounds are
    // stored.
    BoundsChanged();
    if (m_parent_link)
        m_parent_link->ControlBoundsChanged(*this);
}

TForm* TControl::ParentForm() const
{
    return m_parent_link ? m_parent_link->FormOfChildren() : nullptr;
}

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // Invalidate marks an area only while the control is visible, so only one of these two calls
    // marks it: the first when hiding, the second when showing.
    Invalidate();
    m_visible = visible;
    Invalidate();
    if (m_parent_link)
        m_parent_link->ControlBoundsChanged(*this);
}

const TFont& TControl::Font() const
{
    // Unlike Color, there is no default, so the control must be placed on a parent before its font
    // is asked for.
    return m_parent_link->FontOfChildren();
}

TColor TControl::Color() const
{
    return m_parent_link ? m_parent_link->ColorOfChildren() : clBtnFace;
}

void TControl::DescriptionChanged()
{
    if (m_parent_link)
        m_parent_link->DescendantChanged();
}

void TControl::Invalidate()
{
    // Whatever repaints a control may change what assistive technology is told of it too.
    DescriptionChanged();
    // A hidden or unplaced control paints nothing, but its changed description is still reported.
    if (m_parent_link && m_visible)
        m_parent_link->InvalidateChildArea(*this, m_bounds);
}

void TControl::MouseDown(int button, uint32_t, Point)
{
    // Only a left press arms the click.
    if (button == platform::Button::Left)
        m_pressed_inside = true;
}

void TControl::MouseMove(uint32_t, Point)
{
}

void TControl::MouseUp(int button, uint32_t, Point at)
{
    // Releasing away from where the press was armed does nothing; releasing outside the control
    // disarms it without a click.
    if (button != platform::Button::Left || !m_pressed_inside)
        return;
    m_pressed_inside = false;
    // The release point is in the control's coordinates, so it is tested against its own rectangle
    // from (0, 0).
    if (Rect { 0, 0, Width(), Height() }.Contains(at))
        Click();
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

namespace {

// The same range bounds all four properties, Width and Height included; SetBounds then clamps
// whatever passes.
constexpr toolkit::IntRange k_coordinate_range { -platform::k_described_coordinate_limit,
    platform::k_described_coordinate_limit, "the coordinate" };

constexpr toolkit::Property k_control_properties[] = {
    { "Left", toolkit::Int<&TControl::SetLeft, &TControl::Left>(k_coordinate_range) },
    { "Top", toolkit::Int<&TControl::SetTop, &TControl::Top>(k_coordinate_range) },
    { "Width", toolkit::Int<&TControl::SetWidth, &TControl::Width>(k_coordinate_range) },
    { "Height", toolkit::Int<&TControl::SetHeight, &TControl::Height>(k_coordinate_range) },
    { "Visible", toolkit::Bool<&TControl::SetVisible, &TControl::Visible>() },
    { "OnClick", toolkit::Event<&TControl::OnClick>() },
};

}

// Chained to TComponent's table, so a description can also set Name on a control.
constinit const toolkit::PropertyTable TControl::k_properties { &TComponent::k_properties,
    k_control_properties };
