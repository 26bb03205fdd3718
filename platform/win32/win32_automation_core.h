// SPDX-License-Identifier: MIT
#pragma once

#include "platform/win32/win32_automation_api.h"

namespace platform {

// uiautomationcore.dll, taken when the first UI Automation client asks for a window: a program
// that no such client reads never loads it. UiaReturnRawElementProvider and
// UiaHostProviderFromHwnd are required; the event functions may be missing (then no event is raised).
struct AutomationCore {
    automation::ReturnRawElementProviderFunction return_raw_element_provider { nullptr };
    automation::HostProviderFromHwndFunction host_provider_from_hwnd { nullptr };
    automation::RaisePropertyChangedFunction raise_property_changed { nullptr };
    automation::RaiseAutomationEventFunction raise_automation_event { nullptr };
    automation::RaiseStructureChangedFunction raise_structure_changed { nullptr };
    automation::ClientsAreListeningFunction clients_are_listening { nullptr };
    automation::DisconnectProviderFunction disconnect_provider { nullptr };

    /// True when a client can be told of a change now.
    bool Listening() const { return clients_are_listening ? clients_are_listening() != FALSE : true; }
};

/// The library's functions, loaded on the first call; null when it is missing or lacks what is required.
const AutomationCore* LoadAutomationCore();

}
