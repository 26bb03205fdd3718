// SPDX-License-Identifier: MIT
#include "toolkit/accessible_tree.h"

#include "toolkit/form.h"

#include <unordered_map>

namespace toolkit {

namespace {

    using platform::AccessibleNode;

    /// Calls visit on each showing control below the container (its client children, then its
    /// frame parts), depth first, until it returns true.
    template<class Visit> bool VisitShown(const TWinControl& container, const Visit& visit)
    {
        for (const auto* list : { &container.Controls(), &container.FrameParts() }) {
            for (TControl* control : *list) {
                if (!control->Visible())
                    continue;
                if (visit(*control))
                    return true;
                if (const auto* inner = dynamic_cast<const TWinControl*>(control);
                    inner && VisitShown(*inner, visit))
                    return true;
            }
        }
        return false;
    }

    class TreeBuilder {
    public:
        TreeBuilder(const TForm& form, uint32_t states)
            : m_form(form)
            , m_states(states)
        {
        }

        // A control that describes nothing still shows its children, one level up. Bounds are in
        // the form's client area: a client child where the container places it, a frame part
        // where it stands.
        void AddChildren(const TWinControl& container, Point origin, AccessibleNode& into)
        {
            for (const auto* list : { &container.Controls(), &container.FrameParts() })
                AddEach(container, *list, origin, into);
        }

        void AddEach(const TWinControl& container, const std::vector<TControl*>& list, Point origin,
            AccessibleNode& into)
        {
            for (const TControl* control : list) {
                if (!control->Visible())
                    continue;
                AccessibleNode node;
                node.id = control->AccessibleId();
                node.bounds = container.PlacedBounds(*control).Translated(origin.x, origin.y);
                node.states = m_states;
                bool shown = control->DescribeAccessible(node);
                if (const auto* inner = dynamic_cast<const TWinControl*>(control))
                    AddChildren(*inner, { node.bounds.x, node.bounds.y }, shown ? node : into);
                if (!shown)
                    continue;
                if (control->NamedControl())
                    m_namers.push_back({ control, node.name });
                into.children.push_back(std::move(node));
            }
        }

        // A label names the control tied to it (NamedControl); nothing else is taken for a name. The tie is
        // compared with the controls shown, never followed: the control may be gone.
        void NameTiedControls(AccessibleNode& root) const
        {
            for (const Namer& namer : m_namers) {
                const TWinControl* tied = namer.control->NamedControl();
                VisitShown(m_form, [&](const TControl& control) {
                    if (&control != tied)
                        return false;
                    if (auto* node
                        = const_cast<AccessibleNode*>(FindAccessible(root, control.AccessibleId()));
                        node && node->name.empty()) {
                        node->name = namer.name;
                        node->labelled_by = namer.control->AccessibleId();
                    }
                    return true;
                });
            }
        }

    private:
        const TForm& m_form;
        uint32_t m_states;
        // A control that names another, and the name it gives.
        struct Namer {
            const TControl* control;
            std::string name;
        };
        std::vector<Namer> m_namers;
    };

}

platform::AccessibleNode AccessibleTree(const TForm& form)
{
    using namespace platform::AccessibleState;
    uint32_t enabled = form.Enabled() ? Enabled : 0;
    AccessibleNode root;
    root.id = form.AccessibleId();
    root.role = platform::AccessibleRole::Frame;
    root.name = form.Caption();
    root.bounds = { 0, 0, form.ClientWidth(), form.ClientHeight() };
    root.states = Visible | enabled | (form.Active() ? Active : 0);

    TreeBuilder builder(form, Visible | enabled);
    builder.AddChildren(form, {}, root);
    builder.NameTiedControls(root);
    return root;
}

TControl* FindAccessibleControl(const TForm& form, uint64_t id)
{
    TControl* found = nullptr;
    VisitShown(form, [&](TControl& control) {
        if (control.AccessibleId() != id)
            return false;
        found = &control;
        return true;
    });
    return found;
}

}
