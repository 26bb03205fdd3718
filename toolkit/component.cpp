// SPDX-License-Identifier: MIT
#include "toolkit/component.h"

#include "toolkit/property_table.h"

namespace {

constexpr toolkit::Property k_component_properties[] = {
    { "Name", toolkit::Ident<&TComponent::SetName, &TComponent::Name>() },
};

}

// The table at the root of the chain, with no base table.
constinit const toolkit::PropertyTable TComponent::k_properties { nullptr, k_component_properties };

TComponent::TComponent(TComponent* owner)
    : m_owner(owner)
{
}

TComponent::~TComponent()
{
    // Owned components are destroyed here, while this component is still whole.
    DestroyComponents();
}

void TComponent::DestroyComponents()
{
    while (!m_components.empty()) {
        // The component leaves the vector before its destructor runs, at the end of the iteration,
        // so the vector never holds one being destroyed.
        std::unique_ptr<TComponent> last = std::move(m_components.back());
        m_components.pop_back();
    }
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component)
{
    m_components.push_back(std::move(component));
}
