// SPDX-License-Identifier: MIT
#include "platform/x11/x11_xinput.h"

#include <vector>

namespace platform {

namespace {

    // Modifier and pointer button bits as the core events carry them.
    constexpr unsigned int k_modifier_mask
        = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

    // Builds a core-style state word: the effective modifiers masked to the eight core modifier
    // bits, then buttons 1 to 5 each set Button1Mask shifted by one less than its number, so a
    // held button 3 adds Button3Mask.
    uint32_t State(const XIDeviceEvent& event)
    {
        uint32_t state = uint32_t(event.mods.effective) & k_modifier_mask;
        for (int button = 1; button <= 5; ++button) {
            // The button mask is mask_len bytes long, so bit n exists only below mask_len * 8; a
            // mask of length 0 adds no buttons at all.
            if (button < event.buttons.mask_len * 8 && XIMaskIsSet(event.buttons.mask, button))
                state |= Button1Mask << (button - 1);
        }
        return state;
    }

    // Keeps only the scroll classes; any scroll type other than horizontal is counted as vertical,
    // and the increment is passed on with the valuator's number.
    std::vector<ScrollValuator> ScrollClasses(XIAnyClassInfo** classes, int count)
    {
        std::vector<ScrollValuator> valuators;
        for (int i = 0; i < count; ++i) {
            if (classes[i]->type != XIScrollClass)
                continue;
            const auto* scroll = reinterpret_cast<const XIScrollClassInfo*>(classes[i]);
            valuators.push_back({ scroll->number,
                scroll->scroll_type == XIScrollTypeHorizontal ? ScrollAxis::Horizontal : ScrollAxis::Vertical,
                scroll->increment });
        }
        return valuators;
    }

    // Builds one mask for one device from the listed event types and selects it on the window.
    void SelectOn(::Display* connection, ::Window window, int device, std::initializer_list<int> types)
    {
        // Sized for XI_LASTEVENT, so any XI2 event type can be set without overrunning the array.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        for (int type : types)
            XISetMask(bits, type);
        XIEventMask mask { device, int(sizeof bits), bits };
        XISelectEvents(connection, window, &mask, 1);
    }

}

// Refuses servers without the extension or below 2.1. Hierarchy changes are selected on the root
// before the devices are first read, so a device that arrives in between still causes a later
// re-read.
std::unique_ptr<X11XInput> X11XInput::Open(::Display* connection, ::Window root)
{
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(connection, "XInputExtension", &opcode, &event, &error))
        return nullptr;
    // Announcing 2.1 is what makes the server send scroll valuators at all.
    int major = 2, minor = 1;
    // XIQueryVersion replaces major and minor with what the server supports, so a server answering
    // 2.0 leaves minor at 0 and is refused.
    if (XIQueryVersion(connection, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
        return nullptr;
    std::unique_ptr<X11XInput> input(new X11XInput(connection, opcode));
    SelectOn(connection, root, XIAllDevices, { XI_HierarchyChanged });
    input->ReadDevice(XIAllDevices);
    return input;
}

X11XInput::X11XInput(::Display* connection, int opcode)
    : m_connection(connection)
    , m_opcode(opcode)
{
}

// Registers scroll valuators only for slave and floating pointers. XIQueryDevice can return null
// with a count of 0, which is why the free is guarded.
void X11XInput::ReadDevice(int device)
{
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(m_connection, device, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XISlavePointer || devices[i].use == XIFloatingSlave)
            m_scroll.SetDevice(
                devices[i].deviceid, ScrollClasses(devices[i].classes, devices[i].num_classes));
    }
    if (devices)
        XIFreeDeviceInfo(devices);
}

// Selects on the master devices; Translate then tells the slaves apart by each event's sourceid.
void X11XInput::Select(::Window window) const
{
    SelectOn(m_connection, window, XIAllMasterDevices,
        { XI_Motion, XI_ButtonPress, XI_ButtonRelease, XI_Enter, XI_DeviceChanged });
}

bool X11XInput::Owns(const XEvent& event) const
{
    return event.type == GenericEvent && event.xcookie.extension == m_opcode;
}

// The queue is counted first because XPeekEvent blocks on an empty queue. The peeked cookie's data
// is not fetched; Owns and evtype need only its header.
bool X11XInput::NextIsMotion() const
{
    if (XEventsQueued(m_connection, QueuedAfterReading) == 0)
        return false;
    XEvent next;
    XPeekEvent(m_connection, &next);
    return Owns(next) && next.xcookie.evtype == XI_Motion;
}

// Returns an empty result when the cookie data cannot be fetched. Every case ends in a break
// rather than a return, so the fetched data is always freed below.
X11XInput::Translated X11XInput::Translate(XEvent& event)
{
    Translated out;
    if (!XGetEventData(m_connection, &event.xcookie))
        return out;
    switch (event.xcookie.evtype) {
    case XI_HierarchyChanged:
        // Devices came or went: their scroll classes are read again.
        m_scroll = {};
        ReadDevice(XIAllDevices);
        break;
    case XI_DeviceChanged: {
        // XIDeviceChange re-registers the source device's classes; any other reason only resets
        // the bases.
        const auto& changed = *static_cast<XIDeviceChangedEvent*>(event.xcookie.data);
        // Another slave now drives the pointer, or the device changed its classes:
        // either way the valuators' last values are no base for the next ones.
        if (changed.reason == XIDeviceChange)
            m_scroll.SetDevice(changed.sourceid, ScrollClasses(changed.classes, changed.num_classes));
        else
            m_scroll.ForgetBases();
        break;
    }
    case XI_Enter:
        // Motion that happened while the pointer was outside gave no events here, so the old
        // values are no base.
        m_scroll.ForgetBases();
        break;
    case XI_Motion:
    case XI_ButtonPress:
    case XI_ButtonRelease: {
        // event_x and event_y are doubles; the int conversion truncates them toward zero.
        const auto& device = *static_cast<XIDeviceEvent*>(event.xcookie.data);
        out.window = device.event;
        out.time = device.time;
        Event translated;
        translated.position = { int(device.event_x), int(device.event_y) };
        translated.modifiers = State(device);
        if (event.xcookie.evtype == XI_Motion) {
            std::vector<ValuatorValue> values;
            const double* value = device.valuators.values;
            // Values hold an entry only for each set mask bit, in order, so the pointer advances
            // only on set bits: with bits 0, 1 and 3 set, the values map to valuators 0, 1 and 3.
            for (int number = 0; number < device.valuators.mask_len * 8; ++number) {
                if (XIMaskIsSet(device.valuators.mask, number))
                    values.push_back({ number, *value++ });
            }
            // A motion that moved a scroll valuator becomes a scroll event; any other motion stays
            // a motion.
            if (std::optional<ScrollAmount> amount = m_scroll.Motion(device.sourceid, values)) {
                translated.kind = EventKind::Scroll;
                translated.scroll = *amount;
            } else {
                translated.kind = EventKind::Motion;
            }
        } else {
            bool wheel = device.detail >= 4 && device.detail <= 7;
            // Buttons 4 to 7 are the core wheel buttons. They are dropped when the source device
            // has scroll valuators or the server marks them as emulated; button 0 and buttons
            // above 7 are dropped too. A dropped button leaves event empty but still sets window
            // and time.
            if (device.detail < 1 || device.detail > 7
                || (wheel && (m_scroll.Scrolls(device.sourceid) || (device.flags & XIPointerEmulated) != 0)))
                break;
            translated.kind
                = event.xcookie.evtype == XI_ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
            translated.button = device.detail;
        }
        out.event = translated;
        break;
    }
    default:
        break;
    }
    // Reached on every path once XGetEventData has succeeded.
    XFreeEventData(m_connection, &event.xcookie);
    return out;
}

}
