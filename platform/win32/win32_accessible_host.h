// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"

#include <functional>
#include <optional>
#include <unordered_map>

struct HWND__;

namespace platform {

// What the COM objects handed to assistive clients read: the window's latest tree, and the way
// back to the program for a client's requests. Clients may hold those objects after the window
// is gone; they share this host, which then answers that nothing is there any more.
class AccessibleHost {
public:
    AccessibleHost(HWND__* window, std::function<void(const Event&)> post)
        : m_window(window)
        , m_post(std::move(post))
    {
    }

    /// Null once the window is gone.
    HWND__* Window() const { return m_window; }
    void Disconnect();

    void SetTree(const AccessibleNode& tree) { m_tree = tree; }
    /// The tree served; until the program has published one, a frame with nothing in it.
    const AccessibleNode& Tree() const { return m_tree; }
    /// The node with that id, k_root for the root whatever its id; null once the window is gone.
    const AccessibleNode* Node(uint64_t id) const;
    static constexpr uint64_t k_root = 0;

    /// An MSAA child id for the node: small, positive, kept for the node's whole life.
    long ChildId(uint64_t node);
    /// The node of an MSAA child id (0 is the root), or null.
    const AccessibleNode* NodeOfChildId(long child_id) const;

    /// The node's bounds on the screen.
    Rect ScreenBounds(const AccessibleNode& node) const;
    /// The screen point in the window's client coordinates.
    Point ClientPoint(Point screen) const;

    /// Hands a client's request to the program, as the window's event.
    void Request(Event event) const;

private:
    HWND__* m_window;
    std::function<void(const Event&)> m_post;
    AccessibleNode m_tree;
    std::unordered_map<uint64_t, long> m_child_ids;
    std::unordered_map<long, uint64_t> m_nodes_of_child_ids;
};

}
