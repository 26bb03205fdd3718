// SPDX-License-Identifier: MIT
#include "toolkit/component.h"

#include "toolkit/description/property_value.h"

TComponent::TComponent(TComponent* owner)
    : m_owner(owner)
{
}

TComponent::~TComponent()
{
    DestroyComponents();
}

void TComponent::DestroyComponents()
{
    while (!m_components.empty()) {
        std::unique_ptr<TComponent> last = std::move(m_components.back());
        m_components.pop_back();
    }
}

void TComponent::SetProperty(std::string_view name, const PropertyValue& value)
{
    if (name == "Name")
        SetName(value.Identifier());
    else
        value.Fail("unknown property \"" + std::string(name) + "\"");
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component)
{
    m_components.push_back(std::move(component));
}
