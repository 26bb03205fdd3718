// SPDX-License-Identifier: MIT
#include "toolkit/win_control.h"

#include "toolkit/description/property_value.h"
#include "toolkit/form.h"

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

void TWinControl::SetProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "TabOrder")
        SetTabOrder(value.Integer());
    else if (name == "TabStop")
        SetTabStop(value.Boolean());
    else
        TControl::SetProperty(name, value);
}
