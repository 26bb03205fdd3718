// SPDX-License-Identifier: MIT
#pragma once

// What UI Automation's provider side needs beyond MinGW-w64's headers: the range-value pattern's
// interface, the control-type and event ids, and the entry points of uiautomationcore.dll, which
// has no import library here and is loaded at run time. (MinGW's uiautomationcoreapi.h does not
// compile as C++.) Included after <windows.h>.

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

namespace platform::automation {

// {36DC7AEF-33E6-4691-AFE1-2BE7274B3D33}
inline constexpr GUID k_iid_range_value_provider
    = { 0x36dc7aef, 0x33e6, 0x4691, { 0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b, 0x3d, 0x33 } };

struct IRangeValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* maximum) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* minimum) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* change) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* change) = 0;
};

inline constexpr CONTROLTYPEID k_button_control = 50000;
inline constexpr CONTROLTYPEID k_image_control = 50006;
inline constexpr CONTROLTYPEID k_scroll_bar_control = 50014;
inline constexpr CONTROLTYPEID k_slider_control = 50015;
inline constexpr CONTROLTYPEID k_text_control = 50020;
inline constexpr CONTROLTYPEID k_window_control = 50032;

inline constexpr EVENTID k_structure_changed_event = 20002;
inline constexpr EVENTID k_focus_changed_event = 20005;

inline constexpr LONG k_root_object_id = -25; // UiaRootObjectId
inline constexpr int k_append_runtime_id = 3; // UiaAppendRuntimeId
inline constexpr HRESULT k_element_not_available = HRESULT(0x80040201); // UIA_E_ELEMENTNOTAVAILABLE
inline constexpr HRESULT k_element_not_enabled = HRESULT(0x80040200); // UIA_E_ELEMENTNOTENABLED

// StructureChangeType
inline constexpr int k_children_invalidated = 2;

using ReturnRawElementProviderFunction = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
using HostProviderFromHwndFunction = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaisePropertyChangedFunction
    = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT);
using RaiseAutomationEventFunction = HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID);
using RaiseStructureChangedFunction = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int*, int);
using ClientsAreListeningFunction = BOOL(WINAPI*)();
using DisconnectProviderFunction = HRESULT(WINAPI*)(IRawElementProviderSimple*);

}
