// SPDX-License-Identifier: MIT
#pragma once

#include "platform/win32/win32_accessible_host.h"
#include "platform/win32/win32_automation_core.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class AutomationElement;

// The UI Automation side of one window: a fragment per node of the host's tree, the root being
// the fragment root that WM_GETOBJECT hands out, and the events that tell clients of a new tree.
class AutomationProviders : public std::enable_shared_from_this<AutomationProviders> {
public:
    AutomationProviders(std::shared_ptr<AccessibleHost> host, const AutomationCore& core)
        : m_host(std::move(host))
        , m_core(core)
    {
    }

    /// The node's provider (AccessibleHost::k_root for the root), with a reference for the caller.
    IRawElementProviderSimple* Provider(uint64_t node);
    /// Tells listening clients what changed from one tree to the next.
    void Announce(const AccessibleNode& before, const AccessibleNode& after,
        const std::vector<AccessibleChange>& changes);
    /// Cuts every provider handed out from the window; they answer that their element is gone.
    void Disconnect();

    AccessibleHost& Host() const { return *m_host; }
    const AutomationCore& Core() const { return m_core; }

private:
    AutomationElement& Element(uint64_t node);
    uint64_t KeyOf(uint64_t node) const { return node == m_host->Tree().id ? AccessibleHost::k_root : node; }

    std::shared_ptr<AccessibleHost> m_host;
    const AutomationCore& m_core;
    // One reference each, released at Disconnect.
    std::unordered_map<uint64_t, AutomationElement*> m_elements;
};

}
