// SPDX-License-Identifier: MIT
#pragma once

#include "platform/win32/win32_accessible_host.h"

#include <functional>
#include <memory>

struct HWND__;
struct IAccessible;

namespace platform {

class AutomationProviders;

// What one window shows assistive clients: its client object for MSAA and its fragment root for
// UI Automation, both answered from WM_GETOBJECT and made on the first request, and the events
// (win events and UI Automation's) that tell them what each new tree changed.
class Win32Accessibility {
public:
    /// `post` takes a client's request to the program; `client_seen` is told of every request for
    /// the window's objects.
    Win32Accessibility(
        HWND__* window, std::function<void(const Event&)> post, std::function<void()> client_seen);
    /// Cuts every object handed out from the window.
    ~Win32Accessibility();
    Win32Accessibility(const Win32Accessibility&) = delete;
    Win32Accessibility& operator=(const Win32Accessibility&) = delete;

    /// Answers WM_GETOBJECT for the client object and the UI Automation root; false for other objects.
    bool AnswerGetObject(uintptr_t wparam, intptr_t lparam, intptr_t& result);
    void SetTree(const AccessibleNode& tree);

private:
    bool EnterApartment();
    void Notify(unsigned event, uint64_t node);

    HWND__* m_window;
    std::function<void()> m_client_seen;
    std::shared_ptr<AccessibleHost> m_host;
    bool m_published { false };
    bool m_in_apartment { false };
    IAccessible* m_client_object { nullptr };
    std::shared_ptr<AutomationProviders> m_automation;
};

}
