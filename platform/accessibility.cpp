// SPDX-License-Identifier: MIT
#include "platform/accessibility.h"

#include <unordered_map>

namespace platform {

// Depth-first, each node before its children. When ids repeat, the first node reached in that
// order wins.
const AccessibleNode* FindAccessible(const AccessibleNode& root, uint64_t id)
{
    if (root.id == id)
        return &root;
    for (const AccessibleNode& child : root.children) {
        if (const AccessibleNode* found = FindAccessible(child, id))
            return found;
    }
    return nullptr;
}

// Checks a node's direct children before descending into them. The root's own id is never
// compared, so asking for the root yields null.
const AccessibleNode* AccessibleParent(const AccessibleNode& root, uint64_t id)
{
    for (const AccessibleNode& child : root.children) {
        if (child.id == id)
            return &root;
        if (const AccessibleNode* found = AccessibleParent(child, id))
            return found;
    }
    return nullptr;
}

// A point outside a node's bounds is rejected at that node, so a child drawn outside its parent's
// bounds is never reached through it.
const AccessibleNode* AccessibleAt(const AccessibleNode& root, Point client_point)
{
    if (!root.bounds.Contains(client_point))
        return nullptr;
    // Children are in painting order: the last one painted is the one on top.
    for (auto it = root.children.rbegin(); it != root.children.rend(); ++it) {
        if (const AccessibleNode* found = AccessibleAt(*it, client_point))
            return found;
    }
    return &root;
}

// Returns the first Focused node in depth-first order, even if another node is also marked
// focused.
const AccessibleNode* FocusedAccessible(const AccessibleNode& root)
{
    if (root.Has(AccessibleState::Focused))
        return &root;
    for (const AccessibleNode& child : root.children) {
        if (const AccessibleNode* found = FocusedAccessible(child))
            return found;
    }
    return nullptr;
}

namespace {

    // When an id repeats, a later node overwrites the earlier entry.
    void IndexNodes(const AccessibleNode& node, std::unordered_map<uint64_t, const AccessibleNode*>& index)
    {
        index[node.id] = &node;
        for (const AccessibleNode& child : node.children)
            IndexNodes(child, index);
    }

    // Compares child ids position by position, so a reordering alone counts as a change.
    bool SameChildren(const AccessibleNode& a, const AccessibleNode& b)
    {
        if (a.children.size() != b.children.size())
            return false;
        for (size_t i = 0; i < a.children.size(); ++i) {
            if (a.children[i].id != b.children[i].id)
                return false;
        }
        return true;
    }

    // Walks the new tree depth-first, so parents are reported before children. A node absent from
    // the old tree yields no change of its own, only its parent's ChildrenChanged. Differences in
    // role, character_boxes, text_style or labelled_by alone produce nothing.
    void Compare(const AccessibleNode& after,
        const std::unordered_map<uint64_t, const AccessibleNode*>& before_index,
        std::vector<AccessibleChange>& changes)
    {
        using Kind = AccessibleChange::Kind;
        auto found = before_index.find(after.id);
        if (found != before_index.end()) {
            const AccessibleNode& before = *found->second;
            if (before.states != after.states)
                changes.push_back({ Kind::StatesChanged, after.id });
            if (before.name != after.name)
                changes.push_back({ Kind::NameChanged, after.id });
            if (before.text != after.text)
                changes.push_back({ Kind::TextChanged, after.id });
            if (before.range != after.range)
                changes.push_back({ Kind::ValueChanged, after.id });
            if (before.bounds != after.bounds)
                changes.push_back({ Kind::BoundsChanged, after.id });
            if (!SameChildren(before, after))
                changes.push_back({ Kind::ChildrenChanged, after.id });
        }
        for (const AccessibleNode& child : after.children)
            Compare(child, before_index, changes);
    }

}

std::vector<AccessibleChange> AccessibleChanges(const AccessibleNode& before, const AccessibleNode& after)
{
    // The index holds pointers into before, so before must stay alive until Compare has finished.
    std::unordered_map<uint64_t, const AccessibleNode*> before_index;
    IndexNodes(before, before_index);
    std::vector<AccessibleChange> changes;
    Compare(after, before_index, changes);
    return changes;
}

}
