// SPDX-License-Identifier: MIT
#include "platform/win32/win32_msaa.h"

#include "platform/accessible_value.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <oleacc.h>

#include "platform/win32/win32_com_object.h"

#include <cwchar>
#include <string>

namespace platform {

// Copies the text because wcstod needs a null-terminated string, which a wstring_view need not be.
// For example, L"42 " gives 42 because trailing spaces are skipped. L"42abc" is rejected for its
// leftover text, and L"0x10" is rejected for its x.
std::optional<int> ParseAccessibleValue(std::wstring_view text)
{
    std::wstring copy(text);
    const wchar_t* begin = copy.c_str();
    wchar_t* end = nullptr;
    double value = std::wcstod(begin, &end);
    // Nothing was consumed: empty text or no number at its start.
    if (end == begin)
        return std::nullopt;
    while (*end == L' ')
        ++end;
    // Only a number: no hexadecimal, infinity or trailing words.
    if (*end != 0 || copy.find_first_of(L"xXiInN") != std::wstring::npos)
        return std::nullopt;
    return AccessibleValueOf(value);
}

namespace {

    // Frame maps to the client role because the tree's root is the window's client object. A value
    // outside the listed cases also falls to ROLE_SYSTEM_CLIENT.
    long RoleOf(AccessibleRole role)
    {
        switch (role) {
        case AccessibleRole::Frame:
            return ROLE_SYSTEM_CLIENT;
        case AccessibleRole::Alert:
            return ROLE_SYSTEM_ALERT;
        case AccessibleRole::PushButton:
            return ROLE_SYSTEM_PUSHBUTTON;
        case AccessibleRole::Label:
            return ROLE_SYSTEM_STATICTEXT;
        case AccessibleRole::Slider:
            return ROLE_SYSTEM_SLIDER;
        case AccessibleRole::ScrollBar:
            return ROLE_SYSTEM_SCROLLBAR;
        case AccessibleRole::Image:
            return ROLE_SYSTEM_GRAPHIC;
        }
        return ROLE_SYSTEM_CLIENT;
    }

    // Builds the MSAA state bitmask. For example, a visible, enabled, focusable slider that is not
    // settable gets FOCUSABLE | READONLY.
    long StatesOf(const AccessibleNode& node, bool is_root)
    {
        long states = 0;
        if (!node.Has(AccessibleState::Visible))
            states |= STATE_SYSTEM_INVISIBLE;
        if (!node.Has(AccessibleState::Enabled))
            states |= STATE_SYSTEM_UNAVAILABLE;
        if (node.Has(AccessibleState::Focusable))
            states |= STATE_SYSTEM_FOCUSABLE;
        if (node.Has(AccessibleState::Focused))
            states |= STATE_SYSTEM_FOCUSED;
        // The client object has the focus while its window has it and no control inside does.
        if (is_root && node.Has(AccessibleState::Active)) {
            states |= STATE_SYSTEM_FOCUSABLE;
            if (!FocusedAccessible(node))
                states |= STATE_SYSTEM_FOCUSED;
        }
        // Frames are never marked read-only, whatever their Settable state.
        if (!node.Has(AccessibleState::Settable) && node.role != AccessibleRole::Frame)
            states |= STATE_SYSTEM_READONLY;
        return states;
    }

    // An empty string yields S_FALSE with a null BSTR. Otherwise the result is a new BSTR for the
    // caller to free, or E_OUTOFMEMORY.
    HRESULT Text(const std::string& utf8, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        if (utf8.empty())
            return S_FALSE;
        std::wstring wide = Utf16FromUtf8(utf8);
        *out = SysAllocStringLen(wide.data(), UINT(wide.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // For text this provider never supplies: the out parameter is cleared so the caller is not
    // left holding an unset BSTR.
    HRESULT NoText(BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        return S_FALSE;
    }

    // Declared ahead because Refer, defined before MsaaObject, must create objects.
    IAccessible* NewObject(std::shared_ptr<AccessibleHost> host, uint64_t node);

    // A node as a client is handed it: by child id, or as an object of its own when it holds others.
    void Refer(AccessibleHost& host, const std::shared_ptr<AccessibleHost>& shared,
        const AccessibleNode& node, const AccessibleNode* self, VARIANT* out)
    {
        // The object's own node becomes CHILDID_SELF, a leaf becomes its host child id, and a node
        // with children becomes a new IDispatch carrying one reference for the caller. For
        // example, a button under the root is handed as a number, a panel as an object.
        if (&node == self) {
            out->vt = VT_I4;
            out->lVal = CHILDID_SELF;
        } else if (node.children.empty()) {
            out->vt = VT_I4;
            out->lVal = host.ChildId(node.id);
        } else {
            out->vt = VT_DISPATCH;
            out->pdispVal = NewObject(shared, node.id);
        }
    }

    // The children of a node, as AccessibleChildren reads them: the child ids are the nodes' own,
    // not their places, so they stay when a control before them comes or goes.
    class ChildEnumerator final : public ComObject<IEnumVARIANT> {
    public:
        // m_next is the index of the next child to hand out.
        ChildEnumerator(std::shared_ptr<AccessibleHost> host, uint64_t node, ULONG next)
            : m_host(std::move(host))
            , m_node(node)
            , m_next(next)
        {
        }

        // The node is looked up afresh on each call, so a tree that changed between calls is read
        // as it is now, and a vanished node gives CO_E_OBJNOTCONNECTED. For example, 3 children
        // with m_next at 1 and wanted 5 give 2 VARIANTs and S_FALSE.
        HRESULT STDMETHODCALLTYPE Next(ULONG wanted, VARIANT* out, ULONG* fetched) override
        {
            if (!out)
                return E_INVALIDARG;
            const AccessibleNode* node = m_host->Node(m_node);
            if (!node)
                return CO_E_OBJNOTCONNECTED;
            ULONG given = 0;
            for (; given < wanted && m_next < node->children.size(); ++given, ++m_next) {
                // Each slot is initialized first, since Refer only sets its type and value.
                VariantInit(&out[given]);
                Refer(*m_host, m_host, node->children[m_next], node, &out[given]);
            }
            if (fetched)
                *fetched = given;
            return given == wanted ? S_OK : S_FALSE;
        }
        // The position may run past the end. For example, 3 children with m_next at 2 and Skip(2)
        // give 4, S_FALSE, and every later Next hands out nothing.
        HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
        {
            const AccessibleNode* node = m_host->Node(m_node);
            if (!node)
                return CO_E_OBJNOTCONNECTED;
            m_next += count;
            return m_next <= node->children.size() ? S_OK : S_FALSE;
        }
        HRESULT STDMETHODCALLTYPE Reset() override
        {
            m_next = 0;
            return S_OK;
        }
        // The copy resumes from this enumerator's position and moves on its own from then.
        HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override
        {
            if (!out)
                return E_INVALIDARG;
            *out = new ChildEnumerator(m_host, m_node, m_next);
            return S_OK;
        }

    private:
        // Only IUnknown and IEnumVARIANT are answered; any other interface gives null.
        IUnknown* Interface(REFIID iid) override
        {
            if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumVARIANT))
                return static_cast<IEnumVARIANT*>(this);
            return nullptr;
        }

        std::shared_ptr<AccessibleHost> m_host;
        uint64_t m_node;
        ULONG m_next;
    };

    // Refers to its node by id and resolves it through the host on every call, so it keeps working
    // across tree rebuilds and reports disconnection once the node is gone.
    class MsaaObject final : public ComObject<IAccessible> {
    public:
        MsaaObject(std::shared_ptr<AccessibleHost> host, uint64_t node)
            : m_host(std::move(host))
            , m_node(node)
        {
        }

        // IUnknown: the children's enumerator is an object of its own, a new one at the first
        // child for each request.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
        {
            // Each query for IEnumVARIANT builds a fresh enumerator at child 0, so two queries
            // never share a position.
            if (out && IsEqualIID(iid, IID_IEnumVARIANT)) {
                *out = static_cast<IEnumVARIANT*>(new ChildEnumerator(m_host, m_node, 0));
                return S_OK;
            }
            return ComObject::QueryInterface(iid, out);
        }

        // IDispatch: clients call through the vtable; there is no type library.
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
        {
            // A count of 0 tells clients there is no type information.
            if (!count)
                return E_INVALIDARG;
            *count = 0;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
        {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE Invoke(
            DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
        {
            return E_NOTIMPL;
        }

        // IAccessible
        HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
        {
            // The root's parent is the system's window object for the host window. Any other
            // node's parent is searched from the tree's root.
            if (!parent)
                return E_INVALIDARG;
            *parent = nullptr;
            const AccessibleNode* self = Self();
            if (!self)
                return CO_E_OBJNOTCONNECTED;
            // The root is recognized by address: the host's tree object itself.
            if (self == &m_host->Tree())
                return AccessibleObjectFromWindow(
                    m_host->Window(), DWORD(OBJID_WINDOW), IID_IDispatch, reinterpret_cast<void**>(parent));
            const AccessibleNode* above = AccessibleParent(m_host->Tree(), self->id);
            // S_FALSE when no parent is found for the id.
            if (!above)
                return S_FALSE;
            *parent = NewMsaaObject(m_host, above->id);
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
        {
            // Counts only direct children, leaves included.
            if (!count)
                return E_INVALIDARG;
            const AccessibleNode* self = Self();
            if (!self)
                return CO_E_OBJNOTCONNECTED;
            *count = long(self->children.size());
            return S_OK;
        }

        // Only a child holding others is an object of its own. For a leaf, or for this object's
        // own node, S_FALSE tells the client to keep using the child id with this object.
        HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
        {
            if (!out)
                return E_INVALIDARG;
            *out = nullptr;
            const AccessibleNode* node = Target(child);
            if (!node)
                return Missing();
            if (node->children.empty() || node == Self())
                return S_FALSE;
            *out = NewMsaaObject(m_host, node->id);
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
        {
            // An empty name gives S_FALSE through Text.
            const AccessibleNode* node = Target(child);
            return node ? Text(node->name, name) : Missing();
        }

        HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
        {
            const AccessibleNode* node = Target(child);
            if (!node)
                return Missing();
            // Only nodes with a range have a value.
            if (!node->range)
                return NoText(value);
            // The value is written in the decimal form std::to_string gives, for example "50".
            return Text(std::to_string(node->range->value), value);
        }

        // No descriptions are kept: every existing node answers with no text.
        HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override
        {
            return Target(child) ? NoText(out) : Missing();
        }

        HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
        {
            if (!role)
                return E_INVALIDARG;
            VariantInit(role);
            const AccessibleNode* node = Target(child);
            if (!node)
                return Missing();
            role->vt = VT_I4;
            // Unknown roles fall back to the client role inside RoleOf.
            role->lVal = RoleOf(node->role);
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
        {
            if (!state)
                return E_INVALIDARG;
            VariantInit(state);
            const AccessibleNode* node = Target(child);
            if (!node)
                return Missing();
            state->vt = VT_I4;
            // Tells StatesOf whether the root-only focus rules apply.
            state->lVal = StatesOf(*node, node == &m_host->Tree());
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override
        {
            return Target(child) ? NoText(out) : Missing();
        }
        HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
        {
            // The topic is cleared even though the file part reports no text.
            if (topic)
                *topic = 0;
            return Target(child) ? NoText(file) : Missing();
        }
        HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override
        {
            return Target(child) ? NoText(out) : Missing();
        }
        HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override
        {
            return Target(child) ? NoText(out) : Missing();
        }

        // VT_EMPTY with S_FALSE while the window lacks keyboard focus. Otherwise it returns the
        // focused control under this object's node, or this object itself (CHILDID_SELF) when none
        // is focused.
        HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
        {
            if (!focus)
                return E_INVALIDARG;
            VariantInit(focus);
            const AccessibleNode* self = Self();
            if (!self)
                return CO_E_OBJNOTCONNECTED;
            if (GetFocus() != m_host->Window())
                return S_FALSE;
            const AccessibleNode* focused = FocusedAccessible(*self);
            return Refer(focused ? *focused : *self, focus);
        }

        // Selection is never supported: VT_EMPTY with S_OK for a live node.
        HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
        {
            if (!selection)
                return E_INVALIDARG;
            VariantInit(selection);
            return Self() ? S_OK : CO_E_OBJNOTCONNECTED;
        }

        // Only SELFLAG_TAKEFOCUS is accepted, and the root is accepted even without Focusable. The
        // focus change is handed to the host as an AccessibleFocus request rather than made here.
        HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
        {
            const AccessibleNode* node = Target(child);
            if (!node)
                return Missing();
            if (flags != SELFLAG_TAKEFOCUS)
                return E_INVALIDARG;
            if (!node->Has(AccessibleState::Focusable) && node != &m_host->Tree())
                return E_INVALIDARG;
            m_host->Request({ .kind = EventKind::AccessibleFocus, .node = node->id });
            return S_OK;
        }

        HRESULT STDMETHODCALLTYPE accLocation(
            long* x, long* y, long* width, long* height, VARIANT child) override
        {
            if (!x || !y || !width || !height)
                return E_INVALIDARG;
            const AccessibleNode* node = Target(child);
            if (!node)
                return Missing();
            // The host supplies screen coordinates, which are copied out as they are.
            Rect r = m_host->ScreenBounds(*node);
            *x = r.x;
            *y = r.y;
            *width = r.width;
            *height = r.height;
            return S_OK;
        }

        // First and last child are taken from the start node itself, while next and previous look
        // among its siblings under its parent in the whole tree. Spatial directions (up, down,
        // left, right) give E_INVALIDARG.
        HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
        {
            if (!end)
                return E_INVALIDARG;
            VariantInit(end);
            const AccessibleNode* from = Target(start);
            if (!from)
                return Missing();
            if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
                if (from->children.empty())
                    return S_FALSE;
                return Refer(
                    direction == NAVDIR_FIRSTCHILD ? from->children.front() : from->children.back(), end);
            }
            if (direction != NAVDIR_NEXT && direction != NAVDIR_PREVIOUS)
                return E_INVALIDARG;
            const AccessibleNode* above = AccessibleParent(m_host->Tree(), from->id);
            if (!above)
                return S_FALSE;
            const auto& siblings = above->children;
            // For example, with sibling ids 4, 7 and 9 and a start of 7, next gives 9 and previous
            // gives 4. From 9, next falls through to S_FALSE.
            for (size_t i = 0; i < siblings.size(); ++i) {
                if (siblings[i].id != from->id)
                    continue;
                if (direction == NAVDIR_NEXT && i + 1 < siblings.size())
                    return Refer(siblings[i + 1], end);
                if (direction == NAVDIR_PREVIOUS && i > 0)
                    return Refer(siblings[i - 1], end);
            }
            return S_FALSE;
        }

        HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* found) override
        {
            if (!found)
                return E_INVALIDARG;
            VariantInit(found);
            const AccessibleNode* self = Self();
            if (!self)
                return CO_E_OBJNOTCONNECTED;
            // The screen point is turned into client coordinates, then looked up below this
            // object's node. No hit gives VT_EMPTY with S_FALSE.
            const AccessibleNode* node = AccessibleAt(*self, m_host->ClientPoint({ int(x), int(y) }));
            return node ? Refer(*node, found) : S_FALSE;
        }

        HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
        {
            // No node has a default action, so any existing target reports the member as absent.
            return Target(child) ? DISP_E_MEMBERNOTFOUND : Missing();
        }

        HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

        // Checks run in this order: target, then value access, then text. A read-only or
        // value-less node gives DISP_E_MEMBERNOTFOUND and a disabled one E_ACCESSDENIED, before
        // the text is even parsed.
        HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR text) override
        {
            const AccessibleNode* node = Target(child);
            if (!node)
                return Missing();
            switch (AccessibleValueAccess(*node)) {
            case ValueAccess::NoValue:
            case ValueAccess::ReadOnly:
                return DISP_E_MEMBERNOTFOUND;
            case ValueAccess::NotEnabled:
                return E_ACCESSDENIED;
            case ValueAccess::Settable:
                break;
            }
            // A null BSTR becomes empty text, which ParseAccessibleValue rejects, giving
            // E_INVALIDARG.
            std::optional<int> value
                = ParseAccessibleValue(text ? std::wstring_view(text) : std::wstring_view());
            if (!value)
                return E_INVALIDARG;
            // The new value is handed to the host as a request; the node itself is not changed
            // here.
            m_host->Request({ .kind = EventKind::AccessibleSetValue, .node = node->id, .value = *value });
            return S_OK;
        }

    private:
        const AccessibleNode* Self() const { return m_host->Node(m_node); }

        // The node a child id names: this object's own for CHILDID_SELF, else any node by its id.
        const AccessibleNode* Target(const VARIANT& child) const
        {
            // Only VT_I4 child ids are understood; any other variant type counts as missing.
            if (child.vt != VT_I4)
                return nullptr;
            if (child.lVal == CHILDID_SELF)
                return Self();
            // Child ids resolve across the whole tree through the host, so any object accepts the
            // id of any node, not only of its own children.
            return m_host->NodeOfChildId(child.lVal);
        }

        // While the host still has a window a bad id gives E_INVALIDARG; after the window is gone
        // everything reports the object as disconnected.
        HRESULT Missing() const { return m_host->Window() ? E_INVALIDARG : CO_E_OBJNOTCONNECTED; }

        // Always succeeds, so callers can return its result directly.
        HRESULT Refer(const AccessibleNode& node, VARIANT* out) const
        {
            platform::Refer(*m_host, m_host, node, Self(), out);
            return S_OK;
        }

        IUnknown* Interface(REFIID iid) override
        {
            if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)
                || IsEqualIID(iid, IID_IAccessible))
                return static_cast<IAccessible*>(this);
            return nullptr;
        }

        // Shared ownership keeps the host alive for as long as any client holds this object.
        std::shared_ptr<AccessibleHost> m_host;
        uint64_t m_node;
    };

}

namespace {
    // Defined here, after MsaaObject is complete, to satisfy the forward declaration Refer uses.
    IAccessible* NewObject(std::shared_ptr<AccessibleHost> host, uint64_t node)
    {
        return new MsaaObject(std::move(host), node);
    }
}

IAccessible* NewMsaaObject(std::shared_ptr<AccessibleHost> host, uint64_t node)
{
    return NewObject(std::move(host), node);
}

}
