// SPDX-License-Identifier: MIT
#include "platform/win32/win32_accessible_host.h"

#include <windows.h>

namespace platform {

void AccessibleHost::Disconnect()
{
    // After this, Node and NodeOfChildId give null and Request does nothing. The child id maps are
    // kept.
    m_window = nullptr;
    m_post = nullptr;
    m_tree = {};
}

const AccessibleNode* AccessibleHost::Node(uint64_t id) const
{
    if (!m_window)
        return nullptr;
    return id == k_root ? &m_tree : FindAccessible(m_tree, id);
}

long AccessibleHost::ChildId(uint64_t node)
{
    if (node == m_tree.id)
        return CHILDID_SELF;
    // Ids are handed out in the order nodes are first asked for: the first gets 1, the second 2.
    // The maps only grow, so an id is never reused.
    auto [it, added] = m_child_ids.try_emplace(node, long(m_child_ids.size() + 1));
    if (added)
        m_nodes_of_child_ids[it->second] = node;
    return it->second;
}

const AccessibleNode* AccessibleHost::NodeOfChildId(long child_id) const
{
    if (child_id == CHILDID_SELF)
        return m_window ? &m_tree : nullptr;
    auto found = m_nodes_of_child_ids.find(child_id);
    // The lookup goes through Node, so the id of a node no longer in the tree, or asked for after
    // Disconnect, gives null.
    return found == m_nodes_of_child_ids.end() ? nullptr : Node(found->second);
}

Rect AccessibleHost::ScreenBounds(const AccessibleNode& node) const
{
    POINT origin { 0, 0 };
    // With no window, the origin stays at 0,0 and the bounds come back in client coordinates.
    if (m_window)
        ClientToScreen(m_window, &origin);
    return node.bounds.Translated(int(origin.x), int(origin.y));
}

Point AccessibleHost::ClientPoint(Point screen) const
{
    POINT at { screen.x, screen.y };
    if (m_window)
        ScreenToClient(m_window, &at);
    return { int(at.x), int(at.y) };
}

void AccessibleHost::Request(Event event) const
{
    if (m_post)
        m_post(event);
}

}
