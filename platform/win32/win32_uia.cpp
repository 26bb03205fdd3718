// SPDX-License-Identifier: MIT
#include "platform/win32/win32_uia.h"

#include "platform/accessible_value.h"
#include "platform/win32/win32_com_object.h"
#include "platform/win32/win32_text.h"

namespace platform {

namespace {

    // Frame and Alert are both reported as windows, and any unlisted role falls back to window as
    // well.
    CONTROLTYPEID ControlTypeOf(AccessibleRole role)
    {
        switch (role) {
        case AccessibleRole::Frame:
        case AccessibleRole::Alert:
            return automation::k_window_control;
        case AccessibleRole::PushButton:
            return automation::k_button_control;
        case AccessibleRole::Label:
            return automation::k_text_control;
        case AccessibleRole::Slider:
            return automation::k_slider_control;
        case AccessibleRole::ScrollBar:
            return automation::k_scroll_bar_control;
        case AccessibleRole::Image:
            return automation::k_image_control;
        }
        return automation::k_window_control;
    }

    // Sets only the type and value; the caller initializes the VARIANT first.
    void SetBool(VARIANT* out, bool value)
    {
        out->vt = VT_BOOL;
        out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }

    void SetNumber(VARIANT* out, double value)
    {
        out->vt = VT_R8;
        out->dblVal = value;
    }

    // Unlike MSAA's Text, this allocates even for an empty string. On E_OUTOFMEMORY the VARIANT is
    // left untouched, so its caller's VariantClear stays valid.
    HRESULT SetText(VARIANT* out, const std::string& utf8)
    {
        std::wstring wide = Utf16FromUtf8(utf8);
        BSTR text = SysAllocStringLen(wide.data(), UINT(wide.size()));
        if (!text)
            return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        out->bstrVal = text;
        return S_OK;
    }

    // The root has the keyboard focus while its window has it and no control inside does.
    bool HasKeyboardFocus(const AccessibleNode& node, bool is_root)
    {
        // The root counts as focused only while active with no control focused inside it.
        if (is_root)
            return node.Has(AccessibleState::Active) && !FocusedAccessible(node);
        return node.Has(AccessibleState::Focused);
    }

    // What has the keyboard focus in a tree: a control, or else the root while its window is active.
    const AccessibleNode* FocusTarget(const AccessibleNode& tree)
    {
        // Returns the focused control if any, else the root while it is active, else null.
        const AccessibleNode* focused = FocusedAccessible(tree);
        return focused ? focused : tree.Has(AccessibleState::Active) ? &tree : nullptr;
    }

    // The orientation property's values (OrientationType).
    constexpr int k_horizontal = 1;
    constexpr int k_vertical = 2;

}

// Serves the simple, fragment, fragment-root and range-value provider interfaces from one object
// per node. Every call first resolves the node through AutomationProviders and the host. Once
// disconnected, or once the node has left the tree, calls return k_element_not_available.
class AutomationElement final : public ComObject<IRawElementProviderSimple, IRawElementProviderFragment,
                                    IRawElementProviderFragmentRoot, automation::IRangeValueProvider> {
public:
    AutomationElement(std::shared_ptr<AutomationProviders> providers, uint64_t node)
        : m_providers(std::move(providers))
        , m_node(node)
    {
    }

    /// Drops the way back to the window: what is asked afterwards answers that the element is gone.
    void Disconnect() { m_providers.reset(); }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override
    {
        if (!options)
            return E_INVALIDARG;
        // Called on the window's thread through its messages; COM threading is not asked for.
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }

    // Asking for the range-value pattern on a node with a range returns this object with an added
    // reference. Any other pattern gives null with S_OK, which reports it as unsupported.
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        if (!Self())
            return automation::k_element_not_available;
        if (pattern == UIA_RangeValuePatternId && HasRange()) {
            *out = static_cast<automation::IRangeValueProvider*>(this);
            AddRef();
        }
        return S_OK;
    }

    // Properties that are unlisted, or that do not apply (empty name, no orientation, no label, no
    // range), leave VT_EMPTY with S_OK.
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override
    {
        if (!out)
            return E_INVALIDARG;
        VariantInit(out);
        const AccessibleNode* node = Self();
        if (!node)
            return automation::k_element_not_available;
        // The root is recognized by its node id constant here, not by address as in the MSAA
        // provider.
        bool is_root = m_node == AccessibleHost::k_root;
        switch (property) {
        case UIA_ControlTypePropertyId:
            out->vt = VT_I4;
            out->lVal = ControlTypeOf(node->role);
            return S_OK;
        case UIA_NamePropertyId:
            return node->name.empty() ? S_OK : SetText(out, node->name);
        case UIA_IsKeyboardFocusablePropertyId:
            // The root is always reported focusable, even without the Focusable state.
            SetBool(out, node->Has(AccessibleState::Focusable) || is_root);
            return S_OK;
        case UIA_HasKeyboardFocusPropertyId:
            SetBool(out, HasKeyboardFocus(*node, is_root));
            return S_OK;
        case UIA_IsEnabledPropertyId:
            SetBool(out, node->Has(AccessibleState::Enabled));
            return S_OK;
        case UIA_IsOffscreenPropertyId:
            SetBool(out, !node->Has(AccessibleState::Visible));
            return S_OK;
        case UIA_OrientationPropertyId:
            // When both flags are set, horizontal wins.
            if (node->Has(AccessibleState::Horizontal) || node->Has(AccessibleState::Vertical)) {
                out->vt = VT_I4;
                out->lVal = node->Has(AccessibleState::Horizontal) ? k_horizontal : k_vertical;
            }
            return S_OK;
        case UIA_LabeledByPropertyId:
            // A zero labelled_by means no label, and a label that has left the tree is skipped
            // too. The VARIANT holds the referenced provider that Provider returns.
            if (node->labelled_by && Host().Node(node->labelled_by)) {
                out->vt = VT_UNKNOWN;
                out->punkVal = m_providers->Provider(node->labelled_by);
            }
            return S_OK;
        case UIA_IsRangeValuePatternAvailablePropertyId:
            SetBool(out, node->range.has_value());
            return S_OK;
        // The range's figures as properties too, for clients that read them without the pattern.
        case UIA_RangeValueValuePropertyId:
        case UIA_RangeValueMinimumPropertyId:
        case UIA_RangeValueMaximumPropertyId:
        case UIA_RangeValueSmallChangePropertyId:
        case UIA_RangeValueLargeChangePropertyId:
            if (node->range)
                SetNumber(out, RangeFigure(*node->range, property));
            return S_OK;
        case UIA_RangeValueIsReadOnlyPropertyId:
            if (node->range)
                SetBool(out, !Settable(*node));
            return S_OK;
        default:
            return S_OK;
        }
    }

    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        if (!Self())
            return automation::k_element_not_available;
        // Only the root is tied to a window; other nodes answer null with S_OK.
        if (m_node != AccessibleHost::k_root)
            return S_OK;
        // The root's host provider comes from the core for the window's handle.
        return m_providers->Core().host_provider_from_hwnd(Host().Window(), out);
    }

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(
        NavigateDirection direction, IRawElementProviderFragment** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        const AccessibleNode* node = Self();
        if (!node)
            return automation::k_element_not_available;
        const AccessibleNode* target = nullptr;
        // Computed once for both the parent and sibling directions; it is null for the root, which
        // has neither.
        const AccessibleNode* parent = AccessibleParent(Host().Tree(), node->id);
        switch (direction) {
        case NavigateDirection_Parent:
            target = parent;
            break;
        case NavigateDirection_FirstChild:
            target = node->children.empty() ? nullptr : &node->children.front();
            break;
        case NavigateDirection_LastChild:
            target = node->children.empty() ? nullptr : &node->children.back();
            break;
        case NavigateDirection_NextSibling:
        case NavigateDirection_PreviousSibling:
            target = Sibling(parent, node->id, direction == NavigateDirection_NextSibling ? 1 : -1);
            break;
        }
        // No target gives null with S_OK, meaning there is no element in that direction.
        if (target)
            *out = Fragment(target->id);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        if (!Self())
            return automation::k_element_not_available;
        // The root's id is its window's, which UI Automation takes from the host provider.
        if (m_node == AccessibleHost::k_root)
            return S_OK;
        // Built from the node's host child id; see RuntimeIdOf.
        return RuntimeIdOf(m_node, out);
    }

    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = {};
        const AccessibleNode* node = Self();
        if (!node)
            return automation::k_element_not_available;
        // An invisible node reports an all-zero rectangle.
        if (!node->Has(AccessibleState::Visible))
            return S_OK;
        Rect r = Host().ScreenBounds(*node);
        *out = { double(r.x), double(r.y), double(r.width), double(r.height) };
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        // No fragment roots are embedded below any node.
        return Self() ? S_OK : automation::k_element_not_available;
    }

    // Unlike MSAA's accSelect, this checks Enabled but not Focusable, and the focus change is
    // handed to the host as a request.
    HRESULT STDMETHODCALLTYPE SetFocus() override
    {
        const AccessibleNode* node = Self();
        if (!node)
            return automation::k_element_not_available;
        if (!node->Has(AccessibleState::Enabled))
            return automation::k_element_not_enabled;
        Host().Request({ .kind = EventKind::AccessibleFocus, .node = node->id });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        if (!Self())
            return automation::k_element_not_available;
        // Provider creates the root element if needed and adds a reference, which is released once
        // the query has taken its own.
        IRawElementProviderSimple* root = m_providers->Provider(AccessibleHost::k_root);
        HRESULT result
            = root->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(out));
        root->Release();
        return result;
    }

    // IRawElementProviderFragmentRoot
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(
        double x, double y, IRawElementProviderFragment** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        const AccessibleNode* node = Self();
        if (!node)
            return automation::k_element_not_available;
        // The double coordinates are truncated before conversion; for example, 10.7 becomes 10.
        Point client = Host().ClientPoint({ int(x), int(y) });
        if (const AccessibleNode* found = AccessibleAt(*node, client))
            *out = Fragment(found->id);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        const AccessibleNode* node = Self();
        if (!node)
            return automation::k_element_not_available;
        // Null while the root itself has the focus, or nothing inside does.
        if (const AccessibleNode* focused = FocusedAccessible(*node); focused && focused != node)
            *out = Fragment(focused->id);
        return S_OK;
    }

    // IRangeValueProvider
    HRESULT STDMETHODCALLTYPE SetValue(double value) override
    {
        // Checks map onto UIA errors: no range is reported as not available, read-only as access
        // denied, and disabled as not enabled. Only after these is the number converted.
        const AccessibleNode* node = Self();
        if (!node)
            return automation::k_element_not_available;
        switch (AccessibleValueAccess(*node)) {
        case ValueAccess::NoValue:
            return automation::k_element_not_available;
        case ValueAccess::ReadOnly:
            return E_ACCESSDENIED;
        case ValueAccess::NotEnabled:
            return automation::k_element_not_enabled;
        case ValueAccess::Settable:
            break;
        }
        // When AccessibleValueOf yields nothing for the number, the call fails with E_INVALIDARG.
        std::optional<int> asked = AccessibleValueOf(value);
        if (!asked)
            return E_INVALIDARG;
        // Outside the range it is clamped by the control, as a user's move would be.
        Host().Request({ .kind = EventKind::AccessibleSetValue, .node = node->id, .value = *asked });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Value(double* out) override
    {
        return Figure(UIA_RangeValueValuePropertyId, out);
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override
    {
        // Unlike the property form, the pattern's read-only flag needs a range and reports the
        // element as unavailable without one.
        if (!out)
            return E_INVALIDARG;
        const AccessibleNode* node = Self();
        if (!node || !node->range)
            return automation::k_element_not_available;
        *out = Settable(*node) ? FALSE : TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Maximum(double* out) override
    {
        return Figure(UIA_RangeValueMaximumPropertyId, out);
    }
    HRESULT STDMETHODCALLTYPE get_Minimum(double* out) override
    {
        return Figure(UIA_RangeValueMinimumPropertyId, out);
    }
    HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) override
    {
        return Figure(UIA_RangeValueLargeChangePropertyId, out);
    }
    HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) override
    {
        return Figure(UIA_RangeValueSmallChangePropertyId, out);
    }

    // The default branch returns the current value, so the value property id and any unlisted id
    // both give range.value.
    static double RangeFigure(const AccessibleRange& range, PROPERTYID property)
    {
        switch (property) {
        case UIA_RangeValueMinimumPropertyId:
            return range.min;
        case UIA_RangeValueMaximumPropertyId:
            return range.max;
        case UIA_RangeValueSmallChangePropertyId:
            return range.step;
        case UIA_RangeValueLargeChangePropertyId:
            return range.page;
        default:
            return range.value;
        }
    }

private:
    /// {UiaAppendRuntimeId, the node's child id}: unique within the window, whose id UI Automation prefixes.
    HRESULT RuntimeIdOf(uint64_t node, SAFEARRAY** out) const
    {
        // A two-element VT_I4 vector with lower bound 0.
        SAFEARRAY* id = SafeArrayCreateVector(VT_I4, 0, 2);
        if (!id)
            return E_OUTOFMEMORY;
        // For example, child id 12 gives {k_append_runtime_id, 12}; the child id is narrowed to
        // LONG.
        LONG parts[2] = { automation::k_append_runtime_id, LONG(Host().ChildId(node)) };
        for (LONG i = 0; i < 2; ++i)
            SafeArrayPutElement(id, &i, &parts[i]);
        *out = id;
        return S_OK;
    }

    AccessibleHost& Host() const { return m_providers->Host(); }
    // Null once Disconnect has reset m_providers or the node has left the tree. Every public
    // method checks it before reaching Host(), which needs m_providers.
    const AccessibleNode* Self() const { return m_providers ? Host().Node(m_node) : nullptr; }
    bool HasRange() const
    {
        const AccessibleNode* node = Self();
        return node && node->range;
    }
    // Read-only in both range properties and the pattern means anything but Settable, so a
    // disabled slider also counts as read-only.
    static bool Settable(const AccessibleNode& node)
    {
        return AccessibleValueAccess(node) == ValueAccess::Settable;
    }

    HRESULT Figure(PROPERTYID property, double* out) const
    {
        if (!out)
            return E_INVALIDARG;
        const AccessibleNode* node = Self();
        if (!node || !node->range)
            return automation::k_element_not_available;
        *out = RangeFigure(*node->range, property);
        return S_OK;
    }

    // step is +1 or -1. At index 0 with -1, i + size_t(-1) wraps to SIZE_MAX and fails the bound
    // check, so there is no previous sibling; at the last index +1 equals the size, so there is no
    // next.
    const AccessibleNode* Sibling(const AccessibleNode* parent, uint64_t id, int step) const
    {
        if (!parent)
            return nullptr;
        const auto& siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].id != id)
                continue;
            size_t next = i + size_t(step);
            return next < siblings.size() ? &siblings[next] : nullptr;
        }
        return nullptr;
    }

    // Provider adds one reference and QueryInterface adds another; the first is released, leaving
    // the fragment with one reference for the caller.
    IRawElementProviderFragment* Fragment(uint64_t node) const
    {
        IRawElementProviderSimple* simple = m_providers->Provider(node);
        IRawElementProviderFragment* fragment = nullptr;
        simple->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&fragment));
        simple->Release();
        return fragment;
    }

    // Only the root is a fragment root, only a node with a range has the range-value pattern.
    IUnknown* Interface(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRawElementProviderSimple))
            return static_cast<IRawElementProviderSimple*>(this);
        if (IsEqualIID(iid, IID_IRawElementProviderFragment))
            return static_cast<IRawElementProviderFragment*>(this);
        if (IsEqualIID(iid, IID_IRawElementProviderFragmentRoot) && m_node == AccessibleHost::k_root)
            return static_cast<IRawElementProviderFragmentRoot*>(this);
        // Checked live, so a node that loses its range stops answering for the range-value
        // interface.
        if (IsEqualIID(iid, automation::k_iid_range_value_provider) && HasRange())
            return static_cast<automation::IRangeValueProvider*>(this);
        return nullptr;
    }

    // Reset only by Disconnect; until then it keeps AutomationProviders alive.
    std::shared_ptr<AutomationProviders> m_providers;
    uint64_t m_node;
};

// Creates at most one element per KeyOf(node) key, stores it in the map, and returns the same
// object on later calls. No reference is added here.
AutomationElement& AutomationProviders::Element(uint64_t node)
{
    uint64_t key = KeyOf(node);
    auto [it, added] = m_elements.try_emplace(key, nullptr);
    if (added)
        it->second = new AutomationElement(shared_from_this(), key);
    return *it->second;
}

// Returns the element with an added reference, which the caller must release.
IRawElementProviderSimple* AutomationProviders::Provider(uint64_t node)
{
    auto* provider = static_cast<IRawElementProviderSimple*>(&Element(node));
    provider->AddRef();
    return provider;
}

// Does nothing unless a client listens. For each change it compares the node in the before and
// after trees and skips nodes absent from after. Value, name and children changes raise events;
// text, bounds and state changes raise none.
void AutomationProviders::Announce(
    const AccessibleNode& before, const AccessibleNode& after, const std::vector<AccessibleChange>& changes)
{
    if (!m_core.Listening())
        return;
    // Adds no reference; the raise functions get a pointer that the map keeps alive.
    auto simple = [&](uint64_t node) { return static_cast<IRawElementProviderSimple*>(&Element(node)); };
    for (const AccessibleChange& change : changes) {
        const AccessibleNode* was = FindAccessible(before, change.id);
        const AccessibleNode* is = FindAccessible(after, change.id);
        if (!is)
            continue;
        // Both VARIANTs start empty so the VariantClear at the end is valid whichever case ran,
        // and it frees any BSTRs SetText made.
        VARIANT old_value;
        VARIANT new_value;
        VariantInit(&old_value);
        VariantInit(&new_value);
        switch (change.kind) {
        case AccessibleChange::Kind::ValueChanged:
            if (!m_core.raise_property_changed || !is->range)
                break;
            // A new node, or one that just gained a range, has an empty old value.
            if (was && was->range)
                SetNumber(&old_value, was->range->value);
            SetNumber(&new_value, is->range->value);
            m_core.raise_property_changed(
                simple(change.id), UIA_RangeValueValuePropertyId, old_value, new_value);
            break;
        case AccessibleChange::Kind::NameChanged:
            if (!m_core.raise_property_changed)
                break;
            if (was)
                SetText(&old_value, was->name);
            SetText(&new_value, is->name);
            m_core.raise_property_changed(simple(change.id), UIA_NamePropertyId, old_value, new_value);
            break;
        case AccessibleChange::Kind::ChildrenChanged:
            if (m_core.raise_structure_changed) {
                // The same two-part runtime id that RuntimeIdOf builds for this node.
                int id[2] = { automation::k_append_runtime_id, int(m_host->ChildId(change.id)) };
                m_core.raise_structure_changed(simple(change.id), automation::k_children_invalidated, id, 2);
            }
            break;
        case AccessibleChange::Kind::TextChanged:
        case AccessibleChange::Kind::BoundsChanged:
        case AccessibleChange::Kind::StatesChanged:
            break;
        }
        VariantClear(&old_value);
        VariantClear(&new_value);
    }
    // The focus event fires only when the focus target's id changed, a target still exists, and
    // the window has keyboard focus. For example, focus moving from the root to button 5 raises
    // the event on 5, while losing all focus raises nothing.
    const AccessibleNode* focus_before = FocusTarget(before);
    const AccessibleNode* focus_after = FocusTarget(after);
    if (focus_after && (!focus_before || focus_before->id != focus_after->id) && m_core.raise_automation_event
        && GetFocus() == m_host->Window())
        m_core.raise_automation_event(simple(focus_after->id), automation::k_focus_changed_event);
}

// Tells UI Automation to drop each provider, cuts each element's link back to the providers so
// later calls report it gone, and releases the map's reference. The emptied map lets Element
// create fresh elements afterwards.
void AutomationProviders::Disconnect()
{
    for (auto& [node, element] : m_elements) {
        auto* provider = static_cast<IRawElementProviderSimple*>(element);
        if (m_core.disconnect_provider)
            m_core.disconnect_provider(provider);
        element->Disconnect();
        provider->Release();
    }
    m_elements.clear();
}

}
