// SPDX-License-Identifier: MIT
#include "toolkit/accessible_tree.h"

#include "toolkit/form.h"

#include <algorithm>
#include <optional>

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

        // A control that takes the focus and has no name of its own is named by the label just before it:
        // the nearest one wholly above it that it overlaps across, or wholly to its left that it
        // overlaps down. A label tied to a control names that one only.
        void NameByNearestLabels(AccessibleNode& root) const
        {
            std::vector<const AccessibleNode*> labels;
            std::vector<AccessibleNode*> unnamed;
            Collect(root, labels, unnamed);
            for (AccessibleNode* control : unnamed) {
                const AccessibleNode* nearest = nullptr;
                int nearest_gap = 0;
                for (const AccessibleNode* label : labels) {
                    std::optional<int> gap = GapBefore(label->bounds, control->bounds);
                    if (gap && (!nearest || *gap < nearest_gap))
                        nearest = label, nearest_gap = *gap;
                }
                if (nearest) {
                    control->name = nearest->name;
                    control->labelled_by = nearest->id;
                }
            }
        }

    private:
        void Collect(AccessibleNode& node, std::vector<const AccessibleNode*>& labels,
            std::vector<AccessibleNode*>& unnamed) const
        {
            for (AccessibleNode& child : node.children) {
                bool tied = std::any_of(m_namers.begin(), m_namers.end(),
                    [&](const Namer& namer) { return namer.control->AccessibleId() == child.id; });
                if (child.role == platform::AccessibleRole::Label && !tied && !child.name.empty())
                    labels.push_back(&child);
                else if (child.Has(platform::AccessibleState::Focusable) && child.name.empty())
                    unnamed.push_back(&child);
                Collect(child, labels, unnamed);
            }
        }

        // The distance from a label before the control to it; none for a label that is not before it.
        static std::optional<int> GapBefore(const Rect& label, const Rect& control)
        {
            bool across = label.x < control.Right() && control.x < label.Right();
            bool down = label.y < control.Bottom() && control.y < label.Bottom();
            if (across && label.Bottom() <= control.y)
                return control.y - label.Bottom();
            if (down && label.Right() <= control.x)
                return control.x - label.Right();
            return std::nullopt;
        }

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
    root.role = form.AccessibleRole();
    root.name = form.Caption();
    root.bounds = { 0, 0, form.ClientWidth(), form.ClientHeight() };
    root.states = Visible | enabled | (form.Active() ? Active : 0) | (form.Modal() ? Modal : 0);

    form.DescribeAccessibleParts(root);
    for (AccessibleNode& part : root.children)
        part.states |= Visible | enabled;
    TreeBuilder builder(form, Visible | enabled);
    builder.AddChildren(form, {}, root);
    builder.NameTiedControls(root);
    builder.NameByNearestLabels(root);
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
