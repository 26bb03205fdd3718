// SPDX-License-Identifier: MIT
// An assistive client of the program under Wine, as a screen reader would be one: it starts
// zoom.exe, listens for its win events, reads its window through MSAA (the client object, its
// children, their roles, names, values, states and places), presses a key and sees the value
// event, sets the value from outside and sees it clamped and the picture follow, then reads the
// same window through UI Automation's client (the tree and the focus).
//   accessibility_client ZOOM.EXE
// Prints one line per check; exits 1 when any fails.

#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives zoom.exe as an assistive client would and checks what it exposes. The process is started,
// its window is found by the title Form1, and win events from that process are hooked. The
// window's client object is then read through MSAA: its children, their roles, names, values,
// states and places, hit testing and focus. A key press and outside value changes follow, then the
// UI Automation root is read, and the program is closed. Every check goes through Check, which
// counts failures in this global; wmain returns 1 when it is non-zero.
int g_failures = 0;

// Prints one "ok" or "FAILED" line, with the detail after a space when there is one. It flushes at
// once so the lines stay in order with the program's own output.
void Check(const char* what, bool passed, const std::string& detail = {})
{
    std::printf("accessibility: %s: %s%s%s\n", passed ? "ok" : "FAILED", what, detail.empty() ? "" : " ",
        detail.c_str());
    std::fflush(stdout);
    if (!passed)
        ++g_failures;
}

std::string Utf8(const wchar_t* text)
{
    if (!text)
        return {};
    // With length -1 the size counts the terminating null. For L"500", size is 4 and out holds 3
    // characters. Null input or a failed conversion gives an empty string.
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// One win event kept for later matching by SawEvent. Only the event and child are compared; the
// object is always OBJID_CLIENT because of OnWinEvent's filter.
struct WinEvent {
    DWORD event;
    LONG object;
    LONG child;
};
std::vector<WinEvent> g_events;
HWND g_window = nullptr;

// The hook is out of context, so this runs on this thread while WaitFor pumps messages. Events
// arriving before g_window is set are dropped, as are events from other windows or objects.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (window == g_window && object == OBJID_CLIENT)
        g_events.push_back({ event, object, child });
}

// Pumps this thread's messages (win events arrive through them) until the condition holds.
template<class Condition> bool WaitFor(Condition condition, double seconds)
{
    // Seconds may be fractional; each pass waits at most 20 ms, or less when input arrives, before
    // checking again.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Lets the program run on while this thread's messages are served.
void Pause(double seconds)
{
    WaitFor([] { return false; }, seconds);
}

// Looks through the events recorded since the last clear of g_events; callers clear it first so an
// older event cannot satisfy a new wait.
bool SawEvent(DWORD event, LONG child)
{
    for (const WinEvent& seen : g_events) {
        if (seen.event == event && seen.child == child)
            return true;
    }
    return false;
}

// Builds the VT_I4 variant that MSAA uses to name a child by id; CHILDID_SELF names the object
// itself.
VARIANT Child(LONG id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// A text property of a child (get_accName, get_accValue), as UTF-8; empty when there is none.
std::string Text(IAccessible* object, LONG id, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*))
{
    // The HRESULT is ignored: on failure text stays null, so the result is empty and SysFreeString
    // receives null.
    BSTR text = nullptr;
    (object->*get)(Child(id), &text);
    std::string out = Utf8(text);
    SysFreeString(text);
    return out;
}

std::string Name(IAccessible* object, LONG id)
{
    return Text(object, id, &IAccessible::get_accName);
}

std::string Value(IAccessible* object, LONG id)
{
    return Text(object, id, &IAccessible::get_accValue);
}

LONG Role(IAccessible* object, LONG id)
{
    VARIANT role;
    VariantInit(&role);
    object->get_accRole(Child(id), &role);
    // -1 stands for "no role": it matches none of the ROLE_SYSTEM_ constants the checks compare
    // with.
    return role.vt == VT_I4 ? role.lVal : -1;
}

LONG State(IAccessible* object, LONG id)
{
    VARIANT state;
    VariantInit(&state);
    object->get_accState(Child(id), &state);
    // 0 means no state bits, so a failed read fails the focusable and focused check but passes the
    // "not focusable" one.
    return state.vt == VT_I4 ? state.lVal : 0;
}

RECT Location(IAccessible* object, LONG id)
{
    long x = 0, y = 0, width = 0, height = 0;
    object->accLocation(&x, &y, &width, &height, Child(id));
    // Turns MSAA's x, y, width and height into a RECT. A failed call leaves all four zero, which
    // gives an empty rectangle at (0,0).
    return { x, y, x + width, y + height };
}

std::string Describe(const RECT& r)
{
    // Formats as "(left,top width x height)"; a rectangle from (10,20) to (110,70) prints "(10,20
    // 100 x 50)".
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left)
        + " x " + std::to_string(r.bottom - r.top) + ")";
}

void PressKey(WORD key)
{
    // Input goes to the foreground window, so the window is raised before the key is sent.
    SetForegroundWindow(g_window);
    INPUT input[2] {};
    // Two events, a key down and then the same key up, sent in one call so nothing can come
    // between them.
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[0].ki.dwFlags = input[1].ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// UI Automation's client under Wine 8 is its node API (no CUIAutomation class), which MinGW-w64
// does not declare: taken from uiautomationcore.dll.
using UiaNode = void*;
using NodeFromHandle = HRESULT(WINAPI*)(HWND, UiaNode*);
using GetPropertyValue = HRESULT(WINAPI*)(UiaNode, int, VARIANT*);
using NodeRelease = BOOL(WINAPI*)(UiaNode);
constexpr int k_control_type = 30003;
constexpr int k_name = 30005;
constexpr int k_has_keyboard_focus = 30008;
constexpr int k_is_keyboard_focusable = 30009;

// A failed read gives "(failed)". Only BSTR, I4 and BOOL values are rendered; any other type gives
// an empty string. VariantClear frees the BSTR when there is one.
std::string Property(GetPropertyValue get, UiaNode node, int property)
{
    VARIANT value;
    VariantInit(&value);
    if (FAILED(get(node, property, &value)))
        return "(failed)";
    std::string out;
    if (value.vt == VT_BSTR)
        out = Utf8(value.bstrVal);
    else if (value.vt == VT_I4)
        out = std::to_string(value.lVal);
    else if (value.vt == VT_BOOL)
        out = value.boolVal ? "true" : "false";
    VariantClear(&value);
    return out;
}

// The program under test: started by the client, closed as a user closes it, or ended when a check
// leaves nothing more to read.
class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program()
    {
        // A started process still held here is terminated with exit code 1 before its handles are
        // closed.
        if (m_process.hProcess) {
            TerminateProcess(m_process.hProcess, 1);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
    }

    bool Start(const wchar_t* exe)
    {
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        // The command line repeats the path in quotes, so argv[0] stays one argument even when the
        // path has spaces.
        std::wstring command = L"\"" + std::wstring(exe) + L"\"";
        if (CreateProcessW(
                exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process))
            return true;
        std::fprintf(stderr, "accessibility: cannot start the program (error %lu)\n", GetLastError());
        return false;
    }

    DWORD Id() const { return m_process.dwProcessId; }

    /// Asks the window to close and waits for the program to end: its exit status, or nothing when
    /// it is still running after `seconds`.
    std::optional<DWORD> Close(HWND window, double seconds)
    {
        // WM_CLOSE is posted the way a user's close would reach the window. The wait is in
        // milliseconds, and a timeout gives nullopt.
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(m_process.hProcess, DWORD(seconds * 1000)) != WAIT_OBJECT_0)
            return std::nullopt;
        // Stays 1 if GetExitCodeProcess fails.
        DWORD status = 1;
        GetExitCodeProcess(m_process.hProcess, &status);
        return status;
    }

private:
    PROCESS_INFORMATION m_process {};
};

void ReadAutomation()
{
    HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
    // Every function is looked up by name; any missing one fails the first check and ends the UIA
    // part without further reads.
    auto take = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    auto node_from_handle = reinterpret_cast<NodeFromHandle>(take("UiaNodeFromHandle"));
    auto get = reinterpret_cast<GetPropertyValue>(take("UiaGetPropertyValue"));
    auto release = reinterpret_cast<NodeRelease>(take("UiaNodeRelease"));
    Check("UIA: the client's node functions are there", node_from_handle && get && release);
    if (!node_from_handle || !get || !release)
        return;
    UiaNode root = nullptr;
    HRESULT found = node_from_handle(g_window, &root);
    Check("UIA: the window is a node", SUCCEEDED(found) && root);
    if (!root)
        return;
    // The window's own provider and the program's fragment root answer together.
    std::string seen = Property(get, root, k_control_type) + " \"" + Property(get, root, k_name)
        + "\" focusable " + Property(get, root, k_is_keyboard_focusable) + " focused "
        + Property(get, root, k_has_keyboard_focus);
    std::printf("accessibility: UIA root: %s\n", seen.c_str());
    Check("UIA: the root is the window Form1 (control type 50032), focusable, the focus inside it",
        seen == "50032 \"Form1\" focusable true focused false", seen);
    release(root);
}

}

int wmain(int argc, wchar_t** argv)
{
    // A wrong argument count exits with 2, which keeps usage errors apart from failed checks (1).
    if (argc != 2) {
        std::fprintf(stderr, "usage: accessibility_client ZOOM.EXE\n");
        return 2;
    }
    // MSAA calls and out-of-context win events both need this thread to pump messages, which
    // WaitFor does.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Program program;
    if (!program.Start(argv[1]))
        return 1;
    bool appeared = WaitFor([] { return (g_window = FindWindowW(nullptr, L"Form1")) != nullptr; }, 60);
    Check("the program's window Form1 appears", appeared);
    if (!appeared)
        return 1;
    // Hooks every event of the program's process on all of its threads (thread 0), delivered here
    // rather than injected into the program.
    HWINEVENTHOOK hook
        = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnWinEvent, program.Id(), 0, WINEVENT_OUTOFCONTEXT);
    // The first paint comes before anything is read: the window's controls are laid out by then.
    Pause(1.0);

    IAccessible* client = nullptr;
    HRESULT got = AccessibleObjectFromWindow(
        g_window, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&client));
    Check("MSAA: the window's client object", SUCCEEDED(got) && client);
    if (!client)
        return 1;
    // The first request makes the program publish its tree; it says so with a reorder event.
    long count = 0;
    // The children may not be there on the first request, so the count is polled until it is
    // positive or 10 seconds pass.
    bool filled = WaitFor([&] { return SUCCEEDED(client->get_accChildCount(&count)) && count > 0; }, 10);
    Check("MSAA: the client object's children come, told by a reorder event",
        filled && WaitFor([] { return SawEvent(EVENT_OBJECT_REORDER, CHILDID_SELF); }, 5));
    Check("MSAA: the client object is Form1, a client",
        Name(client, CHILDID_SELF) == "Form1" && Role(client, CHILDID_SELF) == ROLE_SYSTEM_CLIENT,
        Name(client, CHILDID_SELF));
    // A failed or zero count makes this vector empty, and AccessibleChildren is then asked for 0
    // children.
    std::vector<VARIANT> children(size_t(count > 0 ? count : 0));
    long obtained = 0;
    AccessibleChildren(client, 0, count, children.data(), &obtained);
    Check("MSAA: three children", obtained == 3, std::to_string(obtained));
    LONG image = 0, label = 0, slider = 0;
    std::vector<LONG> roles;
    for (long i = 0; i < obtained; ++i) {
        // Only children given as VT_I4 ids are read; any child that comes back as an object is
        // skipped.
        if (children[size_t(i)].vt != VT_I4)
            continue;
        LONG id = children[size_t(i)].lVal;
        // In the statement below, the role picks which of image, label or slider takes this id.
        // Any other role assigns the id to itself, leaving all three as they were.
        LONG role = Role(client, id);
        roles.push_back(role);
        std::printf("accessibility: child %ld: role %ld name \"%s\" value \"%s\" state 0x%lx at %s\n", id,
            role, Name(client, id).c_str(), Value(client, id).c_str(), State(client, id),
            Describe(Location(client, id)).c_str());
        (role == ROLE_SYSTEM_GRAPHIC             ? image
                : role == ROLE_SYSTEM_STATICTEXT ? label
                : role == ROLE_SYSTEM_SLIDER     ? slider
                                                 : id)
            = id;
    }
    Check("MSAA: an image, a static text and a slider, in painting order",
        roles == std::vector<LONG> { ROLE_SYSTEM_GRAPHIC, ROLE_SYSTEM_STATICTEXT, ROLE_SYSTEM_SLIDER });
    Check("MSAA: the label's name is its caption", Name(client, label) == "트랙바를 끌어주세요.",
        Name(client, label));
    Check("MSAA: the slider is named by the label above it", Name(client, slider) == "트랙바를 끌어주세요.",
        Name(client, slider));
    Check("MSAA: the slider's value is 169", Value(client, slider) == "169", Value(client, slider));
    LONG slider_state = State(client, slider);
    // Both bits must be set, so masking and comparing with their union rejects a slider that has
    // only one of them.
    Check("MSAA: the slider is focusable and focused, not read-only",
        (slider_state & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED))
                == (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED)
            && !(slider_state & STATE_SYSTEM_READONLY));
    Check("MSAA: the image is not focusable", !(State(client, image) & STATE_SYSTEM_FOCUSABLE));
    // accLocation answers in screen coordinates, so the expected client position (88,112) is
    // offset by the client origin on screen.
    POINT origin { 0, 0 };
    ClientToScreen(g_window, &origin);
    RECT slider_place = Location(client, slider);
    Check("MSAA: the slider is at (88,112) 177 x 45 in the client",
        slider_place.left == origin.x + 88 && slider_place.top == origin.y + 112
            && slider_place.right - slider_place.left == 177 && slider_place.bottom - slider_place.top == 45,
        Describe(slider_place));
    VARIANT hit;
    VariantInit(&hit);
    // (100,130) in the client lies inside the slider's place at (88,112) 177 x 45.
    client->accHitTest(origin.x + 100, origin.y + 130, &hit);
    Check("MSAA: hit testing inside the slider finds it", hit.vt == VT_I4 && hit.lVal == slider);
    VARIANT focus;
    VariantInit(&focus);
    client->get_accFocus(&focus);
    Check("MSAA: the focus is the slider", focus.vt == VT_I4 && focus.lVal == slider);

    // Clearing first means only a value event caused by this key press counts.
    g_events.clear();
    PressKey(VK_RIGHT);
    bool value_event = WaitFor([&] { return SawEvent(EVENT_OBJECT_VALUECHANGE, slider); }, 10);
    std::string after_key = Value(client, slider);
    Check("MSAA: Right moves the slider: a value event, value 170", value_event && after_key == "170",
        after_key);

    struct Asked {
        const wchar_t* text;
        HRESULT result;
        const char* value;
        int image_width;
    };
    // The steps depend on their order. "5000" is expected to come back as 1000 and "-3" as 10.
    // "many" is expected to be refused with E_INVALIDARG and to leave the 10 set by the step
    // before it, with the picture still 10 wide.
    for (Asked asked : { Asked { L"500", S_OK, "500", 500 }, Asked { L"5000", S_OK, "1000", 1000 },
             Asked { L"-3", S_OK, "10", 10 }, Asked { L"many", E_INVALIDARG, "10", 10 } }) {
        g_events.clear();
        BSTR text = SysAllocString(asked.text);
        HRESULT result = client->put_accValue(Child(slider), text);
        SysFreeString(text);
        // A refused value produces no event to wait for, so told is true without waiting.
        bool told = asked.result != S_OK
            || WaitFor(
                [&] {
                    return SawEvent(EVENT_OBJECT_VALUECHANGE, slider) || Value(client, slider) == asked.value;
                },
                10);
        // The picture may resize after the value changes; this waits up to 5 seconds and then lets
        // the Check below judge the width.
        WaitFor(
            [&] { return Location(client, image).right - Location(client, image).left == asked.image_width; },
            5);
        RECT picture = Location(client, image);
        std::string what = "MSAA: put_accValue \"" + Utf8(asked.text) + "\" gives " + asked.value
            + " and a picture " + std::to_string(asked.image_width) + " wide";
        Check(what.c_str(),
            result == asked.result && told && Value(client, slider) == asked.value
                && picture.right - picture.left == asked.image_width,
            Value(client, slider) + " " + Describe(picture));
    }

    ReadAutomation();

    // The MSAA object and the hook are released before closing, so no more events arrive for a
    // window that is going away.
    client->Release();
    UnhookWinEvent(hook);
    // A status of 0 counts as a pass; a program still running after 20 seconds is reported as
    // "(still running)".
    std::optional<DWORD> status = program.Close(g_window, 20);
    Check("the program ends with status 0 when closed", status == 0u,
        status ? std::to_string(*status) : "(still running)");
    std::printf("accessibility: %s\n", g_failures ? "FAILED" : "all passed");
    return g_failures ? 1 : 0;
}
