// SPDX-License-Identifier: MIT
#include "toolkit/win_control.h"

#include "toolkit/form.h"
#include "toolkit/property_table.h"

#include <algorithm>

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner)
{
}

TWinControl::~TWinControl()
{
    for (TControl* control : std::vector(m_controls))
        control->SetParent(nullptr);
}

bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent()) {
        if (!c->Visible())
            return false;
    }
    return ParentForm() != nullptr;
}

bool TWinControl::Focused() const
{
    TForm* form = ParentForm();
    return form && form->ActiveControl() == this && form->Active();
}

void TWinControl::SetFocus()
{
    if (TForm* form = ParentForm())
        form->SetActiveControl(this);
}

void TWinControl::InsertControl(TControl& control)
{
    m_controls.push_back(&control);
}

void TWinControl::RemoveControl(TControl& control)
{
    std::erase(m_controls, &control);
    if (TForm* form = ParentForm())
        form->ControlRemoved(control);
}

void TWinControl::InvalidateChildArea(const TControl&, const Rect& area)
{
    Rect inside = area.Intersected({ 0, 0, Width(), Height() });
    if (Parent() && Visible() && !inside.IsEmpty())
        Parent()->InvalidateChildArea(*this, inside.Translated(Left(), Top()));
}

namespace {

constexpr toolkit::Property k_win_control_properties[] = {
    { "TabOrder", toolkit::Int<&TWinControl::SetTabOrder, &TWinControl::TabOrder>() },
    { "TabStop", toolkit::Bool<&TWinControl::SetTabStop, &TWinControl::TabStop>() },
};

}

constinit const toolkit::PropertyTable TWinControl::k_properties { &TControl::k_properties,
    k_win_control_properties };
