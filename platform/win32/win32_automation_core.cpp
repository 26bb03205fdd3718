// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/win32/win32_automation_core.h"

namespace platform {

namespace {

    // GetProcAddress gives null for a name the library lacks, so that function stays null.
    template<class Function> void Take(HMODULE library, const char* name, Function& function)
    {
        // The functions' types are written out in win32_automation_api.h.
        function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    }

    AutomationCore Load()
    {
        AutomationCore core;
        HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
        // Without the library, every function stays null.
        if (!library)
            return core;
        Take(library, "UiaReturnRawElementProvider", core.return_raw_element_provider);
        Take(library, "UiaHostProviderFromHwnd", core.host_provider_from_hwnd);
        Take(library, "UiaRaiseAutomationPropertyChangedEvent", core.raise_property_changed);
        Take(library, "UiaRaiseAutomationEvent", core.raise_automation_event);
        Take(library, "UiaRaiseStructureChangedEvent", core.raise_structure_changed);
        Take(library, "UiaClientsAreListening", core.clients_are_listening);
        Take(library, "UiaDisconnectProvider", core.disconnect_provider);
        // Kept loaded for the life of the process: clients may hold providers until it ends.
        return core;
    }

}

const AutomationCore* LoadAutomationCore()
{
    // The load runs only once, even when it fails. Later calls reuse the result and never retry
    // the library.
    static const AutomationCore core = Load();
    // Only the two required functions are checked here. The event functions may be null, and their
    // callers must allow for that.
    if (!core.return_raw_element_provider || !core.host_provider_from_hwnd)
        return nullptr;
    return &core;
}

}
