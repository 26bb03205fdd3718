// SPDX-License-Identifier: MIT
// The UI Automation providers and the MSAA value parsing, called in-process: Wine's UI Automation
// client does not read the range-value pattern across processes.

#include "platform/win32/win32_msaa.h"
#include "platform/win32/win32_uia.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include <windows.h>

#include <oleacc.h>

namespace {

using namespace platform;
namespace State = AccessibleState;

// What the providers raised, recorded instead of told to uiautomationcore.dll.
struct Raised {
    // The UI Automation property that a provider announced as changed.
    PROPERTYID property;
    // The old and new values, when they came as doubles; any other variant type is kept as NAN,
    // which equals no number, so a test expecting a value fails.
    double before, after;
};
// Shared by every test in the process; SetUp clears it only after the providers are built, so
// nothing raised while building them is counted.
std::vector<Raised> g_raised;
// Counts each call of the disconnect hook; SetUp sets it back to zero after the providers are
// built.
int g_disconnected = 0;

// Answers every window with no provider and S_OK.
HRESULT WINAPI NoHostProvider(HWND, IRawElementProviderSimple** out)
{
    *out = nullptr;
    return S_OK;
}
// Appends one entry per call, in the order the providers raise them.
HRESULT WINAPI RecordPropertyChange(
    IRawElementProviderSimple*, PROPERTYID property, VARIANT before, VARIANT after)
{
    g_raised.push_back(
        { property, before.vt == VT_R8 ? before.dblVal : NAN, after.vt == VT_R8 ? after.dblVal : NAN });
    return S_OK;
}
HRESULT WINAPI RecordDisconnect(IRawElementProviderSimple*)
{
    ++g_disconnected;
    return S_OK;
}

// Only the fields given here are set; children, range and labelled_by keep their defaults.
AccessibleNode Node(uint64_t id, AccessibleRole role, std::string name, Rect bounds, uint32_t states)
{
    AccessibleNode node;
    node.id = id;
    node.role = role;
    node.name = std::move(name);
    node.bounds = bounds;
    node.states = states;
    return node;
}

// A frame with a label tied to a slider, and a picture.
AccessibleNode Tree(uint32_t slider_states)
{
    // The frame, label and image are shown and enabled whatever the slider's states; only the
    // slider's states vary between tests.
    uint32_t shown = State::Visible | State::Enabled;
    AccessibleNode frame = Node(1, AccessibleRole::Frame, "Form1", { 0, 0, 488, 459 }, shown | State::Active);
    AccessibleNode label = Node(2, AccessibleRole::Label, "Size", { 96, 72, 30, 13 }, shown);
    AccessibleNode slider = Node(3, AccessibleRole::Slider, "Size", { 88, 112, 177, 45 }, slider_states);
    // These five numbers are the ones the range test reads back: value 169 between 10 and 1000,
    // small change 1, large change 42.
    slider.range = AccessibleRange { .value = 169, .min = 10, .max = 1000, .step = 1, .page = 42 };
    slider.labelled_by = 2;
    AccessibleNode image = Node(4, AccessibleRole::Image, "", { 96, 160, 169, 169 }, shown);
    // Children in this order, so the slider is children[1], the one the value-change test edits.
    frame.children = { label, slider, image };
    return frame;
}

// A SetValue is taken only when both Enabled and Settable are here; the tests drop either one to
// see it refused.
constexpr uint32_t k_slider_states = State::Visible | State::Enabled | State::Focusable | State::Focused
    | State::Settable | State::Horizontal;

class AutomationProvidersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A message-only window gives the host a real HWND without showing anything.
        m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // Read at once, before the assertion below can run other calls that might change the error
        // code.
        DWORD error = GetLastError();
        ASSERT_NE(m_window, nullptr) << "the host's window was not created: error " << error;
        // The hooks are set before AutomationProviders is built from m_core, so every provider it
        // makes reports to the recorders above.
        m_core.host_provider_from_hwnd = NoHostProvider;
        m_core.raise_property_changed = RecordPropertyChange;
        m_core.disconnect_provider = RecordDisconnect;
        m_host = std::make_shared<AccessibleHost>(
            m_window, [this](const Event& event) { m_requests.push_back(event); });
        m_host->SetTree(Tree(k_slider_states));
        m_providers = std::make_shared<AutomationProviders>(m_host, m_core);
        g_raised.clear();
        g_disconnected = 0;
    }
    void TearDown() override
    {
        // Disconnect runs before the window is destroyed; the checks skip whatever SetUp did not
        // get to make.
        if (m_providers)
            m_providers->Disconnect();
        if (m_window)
            DestroyWindow(m_window);
    }

    // The reference from Provider is released here, while QueryInterface adds its own, so the
    // caller owns what is returned and must Release it; nullptr means the node does not offer that
    // interface.
    template<class Interface> Interface* As(uint64_t node, REFIID iid)
    {
        IRawElementProviderSimple* simple = m_providers->Provider(node);
        Interface* wanted = nullptr;
        HRESULT result = simple->QueryInterface(iid, reinterpret_cast<void**>(&wanted));
        simple->Release();
        return SUCCEEDED(result) ? wanted : nullptr;
    }
    automation::IRangeValueProvider* Range(uint64_t node)
    {
        return As<automation::IRangeValueProvider>(node, automation::k_iid_range_value_provider);
    }

    // Null until SetUp creates the window, so TearDown destroys only one that exists.
    HWND m_window { nullptr };
    AutomationCore m_core;
    // The host's event callback appends every request it passes to the program; tests clear it
    // before each act.
    std::vector<Event> m_requests;
    std::shared_ptr<AccessibleHost> m_host;
    std::shared_ptr<AutomationProviders> m_providers;
};

TEST_F(AutomationProvidersTest, TheSliderOffersItsRangeAndOnlyIt)
{
    EXPECT_EQ(Range(2), nullptr) << "a label has no range";
    EXPECT_EQ(Range(AccessibleHost::k_root), nullptr);
    automation::IRangeValueProvider* range = Range(3);
    ASSERT_NE(range, nullptr);
    // read_only starts TRUE so the check below sees that get_IsReadOnly wrote FALSE.
    double value = 0, minimum = 0, maximum = 0, small = 0, large = 0;
    BOOL read_only = TRUE;
    EXPECT_EQ(range->get_Value(&value), S_OK);
    range->get_Minimum(&minimum);
    range->get_Maximum(&maximum);
    range->get_SmallChange(&small);
    range->get_LargeChange(&large);
    range->get_IsReadOnly(&read_only);
    EXPECT_EQ(std::vector<double>({ value, minimum, maximum, small, large }),
        std::vector<double>({ 169, 10, 1000, 1, 42 }));
    EXPECT_FALSE(read_only);

    // A set value goes to the program as its request, rounded and kept within int; the control clamps it.
    struct Case {
        double asked;
        HRESULT result;
        int requested;
    };
    // 500.4 rounds to 500; 5000 is passed on although the maximum is 1000, since the control
    // clamps it; -1e12 is held at INT_MIN; NaN and both infinities give E_INVALIDARG and no
    // request.
    for (Case c : { Case { 500.4, S_OK, 500 }, Case { 5000, S_OK, 5000 }, Case { -1e12, S_OK, INT_MIN },
             Case { NAN, E_INVALIDARG, 0 }, Case { INFINITY, E_INVALIDARG, 0 },
             Case { -INFINITY, E_INVALIDARG, 0 } }) {
        m_requests.clear();
        EXPECT_EQ(range->SetValue(c.asked), c.result) << c.asked;
        if (c.result == S_OK) {
            ASSERT_EQ(m_requests.size(), 1u) << c.asked;
            EXPECT_EQ(m_requests[0].kind, EventKind::AccessibleSetValue);
            EXPECT_EQ(m_requests[0].node, 3u);
            EXPECT_EQ(m_requests[0].value, c.requested) << c.asked;
        } else {
            EXPECT_TRUE(m_requests.empty()) << c.asked;
        }
    }

    // Disabled, it refuses and says it is read-only; gone, it says the element is not there.
    m_host->SetTree(Tree(k_slider_states & ~State::Enabled));
    m_requests.clear();
    EXPECT_EQ(range->SetValue(300), automation::k_element_not_enabled);
    range->get_IsReadOnly(&read_only);
    EXPECT_TRUE(read_only);
    EXPECT_TRUE(m_requests.empty());
    // The test still owns a reference, so range stays callable after Disconnect, but each call now
    // reports the element gone.
    m_providers->Disconnect();
    EXPECT_EQ(range->get_Value(&value), automation::k_element_not_available);
    EXPECT_EQ(range->SetValue(300), automation::k_element_not_available);
    // Providers were handed out for the label, the root and the slider in this test.
    EXPECT_GE(g_disconnected, 2) << "every provider handed out is disconnected";
    range->Release();
}

TEST_F(AutomationProvidersTest, FragmentsFollowTheTreeAndCarryTheirProperties)
{
    IRawElementProviderFragment* root
        = As<IRawElementProviderFragment>(AccessibleHost::k_root, IID_IRawElementProviderFragment);
    ASSERT_NE(root, nullptr);
    std::vector<int> types;
    std::vector<IRawElementProviderFragment*> children;
    IRawElementProviderFragment* child = nullptr;
    // The root's children are walked from the first through each next sibling until Navigate gives
    // null; each is kept, with its reference, to be released at the end.
    root->Navigate(NavigateDirection_FirstChild, &child);
    while (child) {
        children.push_back(child);
        IRawElementProviderSimple* simple = nullptr;
        child->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
        VARIANT type;
        simple->GetPropertyValue(UIA_ControlTypePropertyId, &type);
        // lVal is read as the control type's integer.
        types.push_back(type.lVal);
        simple->Release();
        IRawElementProviderFragment* next = nullptr;
        child->Navigate(NavigateDirection_NextSibling, &next);
        child = next;
    }
    // Label, slider and image in tree order give text, slider and image controls.
    EXPECT_EQ(types,
        (std::vector {
            automation::k_text_control, automation::k_slider_control, automation::k_image_control }));
    ASSERT_EQ(children.size(), 3u);

    IRawElementProviderFragment* parent = nullptr;
    children[1]->Navigate(NavigateDirection_Parent, &parent);
    // Navigating up gives the same pointer as the root, so a node is served by a single provider
    // object.
    EXPECT_EQ(parent, root) << "one provider per node";
    if (parent)
        parent->Release();

    SAFEARRAY* first = nullptr;
    SAFEARRAY* second = nullptr;
    children[0]->GetRuntimeId(&first);
    children[1]->GetRuntimeId(&second);
    ASSERT_TRUE(first && second);
    // The element at index 1 of each runtime id is compared; two siblings must not share it.
    LONG index = 1, first_id = 0, second_id = 0;
    SafeArrayGetElement(first, &index, &first_id);
    SafeArrayGetElement(second, &index, &second_id);
    EXPECT_NE(first_id, second_id);
    SafeArrayDestroy(first);
    SafeArrayDestroy(second);

    IRawElementProviderFragmentRoot* fragment_root
        = As<IRawElementProviderFragmentRoot>(AccessibleHost::k_root, IID_IRawElementProviderFragmentRoot);
    ASSERT_NE(fragment_root, nullptr);
    IRawElementProviderFragment* focused = nullptr;
    fragment_root->GetFocus(&focused);
    // The slider is the node carrying State::Focused, and GetFocus returns the same object as the
    // sibling walk did.
    EXPECT_EQ(focused, children[1]) << "the focused slider";
    if (focused)
        focused->Release();
    fragment_root->Release();

    // The slider's name comes from the label tied to it, which it names as LabeledBy.
    IRawElementProviderSimple* slider = m_providers->Provider(3);
    VARIANT labeled_by;
    // LabeledBy comes back as an IUnknown reference to the label's provider.
    slider->GetPropertyValue(UIA_LabeledByPropertyId, &labeled_by);
    ASSERT_EQ(labeled_by.vt, VT_UNKNOWN);
    IRawElementProviderSimple* label = m_providers->Provider(2);
    IUnknown* label_unknown = nullptr;
    // Pointers are compared through IUnknown, since in COM only that interface gives a stable
    // identity.
    label->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&label_unknown));
    EXPECT_EQ(labeled_by.punkVal, label_unknown);
    label_unknown->Release();
    // Releases the reference that GetPropertyValue put in the variant.
    VariantClear(&labeled_by);
    label->Release();
    slider->Release();

    for (IRawElementProviderFragment* each : children)
        each->Release();
    root->Release();
}

TEST_F(AutomationProvidersTest, UiaAndMsaaRefuseAValueWhereTheProgramWouldDropIt)
{
    // The MSAA object for the root, which reaches the slider by its child id.
    IAccessible* client = NewMsaaObject(m_host, AccessibleHost::k_root);
    automation::IRangeValueProvider* range = Range(3);
    ASSERT_TRUE(client && range);
    struct Case {
        uint32_t states;
        HRESULT uia, msaa;
    };
    // Disabled: UIA says not enabled and MSAA denies access; not settable: UIA denies access and
    // MSAA has no such member; with both gone the not-settable answers are the ones given.
    for (Case c : { Case { k_slider_states, S_OK, S_OK },
             Case { k_slider_states & ~State::Enabled, automation::k_element_not_enabled, E_ACCESSDENIED },
             Case { k_slider_states & ~State::Settable, E_ACCESSDENIED, DISP_E_MEMBERNOTFOUND },
             Case { k_slider_states & ~(State::Settable | State::Enabled), E_ACCESSDENIED,
                 DISP_E_MEMBERNOTFOUND } }) {
        m_host->SetTree(Tree(c.states));
        m_requests.clear();
        EXPECT_EQ(range->SetValue(300), c.uia) << std::hex << c.states;
        VARIANT slider;
        slider.vt = VT_I4;
        // ChildId maps the node id to the child id MSAA addresses it by.
        slider.lVal = m_host->ChildId(3);
        BSTR text = SysAllocString(L"300");
        EXPECT_EQ(client->put_accValue(slider, text), c.msaa) << std::hex << c.states;
        SysFreeString(text);
        // When both sides accept, each sends one request, hence two; a refusal sends none.
        EXPECT_EQ(m_requests.size(), c.uia == S_OK ? 2u : 0u) << "a request only where it is taken";
    }
    range->Release();
    client->Release();
}

TEST_F(AutomationProvidersTest, AValueChangeIsToldWithTheOldAndTheNewValue)
{
    // A copy of the tree as the host holds it, with the slider at value 169.
    AccessibleNode before = m_host->Tree();
    AccessibleNode after = before;
    after.children[1].range->value = 170;
    m_host->SetTree(after);
    // Announce is given both trees and their difference; one changed value must raise exactly one
    // property change, carrying 169 and 170.
    m_providers->Announce(before, after, AccessibleChanges(before, after));
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0].property, UIA_RangeValueValuePropertyId);
    EXPECT_EQ(g_raised[0].before, 169);
    EXPECT_EQ(g_raised[0].after, 170);
}

TEST(AccessibleValueText, OnlyANumberIsAValue)
{
    struct Case {
        const wchar_t* text;
        std::optional<int> value;
    };
    // Surrounding spaces and an exponent are taken, 2.5 rounds to 3, and a number too large for
    // int is held at INT_MAX; empty text, words, trailing text, hex, inf, nan and 1e999 give no
    // value.
    for (Case c : { Case { L"500", 500 }, Case { L" 12 ", 12 }, Case { L"-3", -3 }, Case { L"1e3", 1000 },
             Case { L"2.5", 3 }, Case { L"5000000000", INT_MAX }, Case { L"", std::nullopt },
             Case { L"many", std::nullopt }, Case { L"12 apples", std::nullopt },
             Case { L"0x10", std::nullopt }, Case { L"inf", std::nullopt }, Case { L"nan", std::nullopt },
             Case { L"1e999", std::nullopt } })
        EXPECT_EQ(ParseAccessibleValue(c.text), c.value) << std::string(c.text, c.text + wcslen(c.text));
}

}
