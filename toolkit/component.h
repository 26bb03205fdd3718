// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/core/notify_event.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {
struct PropertyTable;
}

/// A node of the ownership tree: the owner destroys what it owns, last created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    /// Creates a component that the owner then owns.
    template<class T, class... Arguments> static T* Create(TComponent* owner, Arguments&&... arguments)
    {
        auto component = std::make_unique<T>(owner, std::forward<Arguments>(arguments)...);
        T* raw = component.get();
        owner->InsertComponent(std::move(component));
        return raw;
    }

    TComponent* Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return m_components; }

    /// The properties a form description may set on this class, its bases' included.
    static const toolkit::PropertyTable k_properties;
    virtual const toolkit::PropertyTable& Properties() const { return k_properties; }
    /// Runs once every property of the description has been applied.
    virtual void Loaded() { }

    /// Takes ownership of a component made elsewhere.
    void InsertComponent(std::unique_ptr<TComponent> component);

protected:
    /// Destroys the owned components, last created first.
    void DestroyComponents();

private:
    TComponent* m_owner;
    std::string m_name;
    std::vector<std::unique_ptr<TComponent>> m_components;
};
