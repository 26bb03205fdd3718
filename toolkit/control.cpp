// SPDX-License-Identifier: MIT
#include "toolkit/control.h"

#include "platform/keys.h"
#include "toolkit/description/property_value.h"
#include "toolkit/win_control.h"

#include <algorithm>

namespace {

uint64_t NextAccessibleId()
{
    static uint64_t last = 0;
    return ++last;
}

}

TControl::TControl(TComponent* owner)
    : TComponent(owner)
    , m_accessible_id(NextAccessibleId())
{
}

TControl::~TControl()
{
    SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Edges are sums: kept well inside int, whatever a handler asks for.
    constexpr int k_max_coordinate = 1 << 24;
    left = std::clamp(left, -k_max_coordinate, k_max_coordinate);
    top = std::clamp(top, -k_max_coordinate, k_max_coordinate);
    width = std::clamp(width, 0, k_max_coordinate);
    height = std::clamp(height, 0, k_max_coordinate);
    Rect bounds { left, top, width, height };
    if (bounds == m_bounds)
        return;
    Invalidate();
    m_bounds = bounds;
    Invalidate();
    BoundsChanged();
    if (m_parent)
        m_parent->ControlBoundsChanged(*this);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    if (m_parent) {
        Invalidate();
        m_parent->RemoveControl(*this);
    }
    m_parent = parent;
    if (m_parent) {
        m_parent->InsertControl(*this);
        Invalidate();
    }
}

TForm* TControl::ParentForm() const
{
    return m_parent ? m_parent->ParentForm() : nullptr;
}

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    Invalidate();
    m_visible = visible;
    Invalidate();
    if (m_parent)
        m_parent->ControlBoundsChanged(*this);
}

const TFont& TControl::Font() const
{
    return m_parent->Font();
}

TColor TControl::Color() const
{
    return m_parent ? m_parent->Color() : clBtnFace;
}

void TControl::Invalidate()
{
    if (m_parent && m_visible)
        m_parent->InvalidateChildArea(*this, m_bounds);
}

void TControl::MouseDown(int button, uint32_t, Point)
{
    if (button == platform::Button::Left)
        m_pressed_inside = true;
}

void TControl::MouseMove(uint32_t, Point)
{
}

void TControl::MouseUp(int button, uint32_t, Point at)
{
    if (button != platform::Button::Left || !m_pressed_inside)
        return;
    m_pressed_inside = false;
    if (Rect { 0, 0, Width(), Height() }.Contains(at))
        Click();
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

namespace {

// Far beyond any screen, and far enough from the integer limits that edges never overflow.
int Coordinate(const PropertyValue& value)
{
    constexpr int limit = 1'000'000;
    int coordinate = value.Integer();
    if (coordinate < -limit || coordinate > limit)
        value.Fail("the coordinate " + std::to_string(coordinate) + " is out of range");
    return coordinate;
}

}

void TControl::SetProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "Left")
        SetLeft(Coordinate(value));
    else if (name == "Top")
        SetTop(Coordinate(value));
    else if (name == "Width")
        SetWidth(Coordinate(value));
    else if (name == "Height")
        SetHeight(Coordinate(value));
    else if (name == "Visible")
        SetVisible(value.Boolean());
    else if (name == "OnClick")
        OnClick = value.Event();
    else
        TComponent::SetProperty(name, value);
}
