// SPDX-License-Identifier: MIT
#include "platform/win32/win32_accessibility.h"

#include "platform/win32/win32_msaa.h"
#include "platform/win32/win32_uia.h"

#include <windows.h>

#include <oleacc.h>

namespace platform {

Win32Accessibility::Win32Accessibility(
    HWND__* window, std::function<void(const Event&)> post, std::function<void()> client_seen)
    : m_window(window)
    , m_client_seen(std::move(client_seen))
    , m_host(std::make_shared<AccessibleHost>(window, std::move(post)))
{
}

// The host is disconnected first, so a call that still arrives on an object a client holds finds
// no window and no tree. Only after that are the providers and the client object cut.
// CoUninitialize comes last because CoDisconnectObject needs this thread still in its apartment.
Win32Accessibility::~Win32Accessibility()
{
    m_host->Disconnect();
    if (m_automation) {
        m_automation->Disconnect();
        // Tells UI Automation that the window's providers are gone.
        m_automation->Core().return_raw_element_provider(m_window, 0, 0, nullptr);
    }
    if (m_client_object) {
        CoDisconnectObject(m_client_object, 0);
        // Drops the reference taken when the client object was made; clients that still hold it
        // keep it alive.
        m_client_object->Release();
    }
    // Balances only a CoInitializeEx that succeeded in EnterApartment.
    if (m_in_apartment)
        CoUninitialize();
}

// The apartment is joined once and kept. A failed attempt leaves m_in_apartment false, so the next
// request tries again.
bool Win32Accessibility::EnterApartment()
{
    // The objects are marshalled to the clients' processes and called on this thread.
    if (!m_in_apartment)
        m_in_apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    return m_in_apartment;
}

bool Win32Accessibility::AnswerGetObject(uintptr_t wparam, intptr_t lparam, intptr_t& result)
{
    // The object id is a 32-bit value, sign-extended or not in a 64-bit lParam.
    auto object = LONG(DWORD(lparam));
    // For example, an lparam of 0xFFFFFFFFFFFFFFE7 and one of 0x00000000FFFFFFE7 both give -25,
    // the UI Automation root id.
    if (object == OBJID_CLIENT) {
        if (!EnterApartment())
            return false;
        m_client_seen();
        // The object is made once and reused for later requests. LresultFromObject takes a
        // reference of its own, so this one lasts until the destructor.
        if (!m_client_object)
            m_client_object = NewMsaaObject(m_host, AccessibleHost::k_root);
        result = LresultFromObject(IID_IAccessible, WPARAM(wparam), m_client_object);
        return true;
    }
    if (object == automation::k_root_object_id) {
        const AutomationCore* core = LoadAutomationCore();
        // If the library is missing or the apartment cannot be joined, the request is answered
        // false, as for an unknown object.
        if (!core || !EnterApartment())
            return false;
        m_client_seen();
        if (!m_automation)
            m_automation = std::make_shared<AutomationProviders>(m_host, *core);
        IRawElementProviderSimple* root = m_automation->Provider(AccessibleHost::k_root);
        result = core->return_raw_element_provider(m_window, WPARAM(wparam), LPARAM(lparam), root);
        // Drops the reference Provider handed over, once UiaReturnRawElementProvider has taken
        // what it needs.
        root->Release();
        return true;
    }
    return false;
}

void Win32Accessibility::Notify(unsigned event, uint64_t node)
{
    // The node goes out as its MSAA child id; the root goes out as CHILDID_SELF.
    NotifyWinEvent(event, m_window, OBJID_CLIENT, m_host->ChildId(node));
}

void Win32Accessibility::SetTree(const AccessibleNode& tree)
{
    // Taken before the host's tree is replaced, so it can be compared with the new one.
    AccessibleNode before = m_host->Tree();
    m_host->SetTree(tree);
    if (!m_published) {
        // Until now clients were shown an empty frame: all of it is new.
        m_published = true;
        // The empty tree keeps the new root's id, so the comparison sees the same root with
        // everything under it new.
        before = AccessibleNode();
        before.id = tree.id;
    }
    std::vector<AccessibleChange> changes = AccessibleChanges(before, tree);
    for (const AccessibleChange& change : changes) {
        switch (change.kind) {
        case AccessibleChange::Kind::ValueChanged:
            Notify(EVENT_OBJECT_VALUECHANGE, change.id);
            break;
        case AccessibleChange::Kind::NameChanged:
            Notify(EVENT_OBJECT_NAMECHANGE, change.id);
            break;
        case AccessibleChange::Kind::BoundsChanged:
            Notify(EVENT_OBJECT_LOCATIONCHANGE, change.id);
            break;
        case AccessibleChange::Kind::StatesChanged:
            Notify(EVENT_OBJECT_STATECHANGE, change.id);
            break;
        case AccessibleChange::Kind::ChildrenChanged:
            Notify(EVENT_OBJECT_REORDER, change.id);
            break;
        case AccessibleChange::Kind::TextChanged:
            // A label's text is its name, told above.
            break;
        }
    }
    const AccessibleNode* focused_before = FocusedAccessible(before);
    const AccessibleNode* focused = FocusedAccessible(tree);
    // No focus event is sent when the focused id is the same as before, or when the window lacks
    // keyboard focus.
    if (focused && (!focused_before || focused_before->id != focused->id) && GetFocus() == m_window)
        Notify(EVENT_OBJECT_FOCUS, focused->id);
    // UI Automation is only told once a client has asked for its root.
    if (m_automation)
        m_automation->Announce(before, tree, changes);
}

}
#include <windows.h>

#include <oleacc.h>
