#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# An assistive client's view of the running program: finds it on the
# accessibility bus, walks and reads its tree, watches its events while keys
# are pressed, sets the slider's value and moves the focus away and back.
#   client.py full           every check, with output of what it sees
#   client.py wayland        the same under a Wayland compositor, where a client cannot know where
#                            its window is: extents are the window's own, keys come from wtype,
#                            and the pixel and focus-moving checks, which need X, are left out
#   client.py find           only that the program is found, and its slider's value
#   client.py box NAME [x11] the program of that name, showing its error box (a damaged picture):
#                            an alert with its sign, its message and an OK button a client presses
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

CAPTION = "트랙바를 끌어주세요."
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def spin(until, seconds=5.0):
    """Runs the main loop, so that events arrive, until the condition holds or time is up."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def spin_promptly(until, seconds=5.0):
    """Runs the main loop as spin does, but blocked in it between checks, so that a call to the
    client is answered as soon as it comes."""
    context = GLib.MainContext.default()
    wake = GLib.timeout_add(10, lambda: True)
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline and not until():
            context.iteration(True)
    finally:
        GLib.source_remove(wake)
    return until()


def find_program(seconds=10.0, name="zoom", children=1):
    found = []

    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount >= children:
                found.append(app)
                return True
        return False

    spin(look, seconds)
    return found[0] if found else None


def states(node):
    return set(node.getState().getStates())


def child_by_role(frame, role):
    for child in frame:
        if child.getRole() == role:
            return child
    return None


def relation_targets(node, relation_type):
    return [relation.getTarget(i) for relation in node.getRelationSet()
            if relation.getRelationType() == relation_type for i in range(relation.getNTargets())]


def screen_pixels(box):
    """The pixels of a box of the screen, by row."""
    out = subprocess.run(["import", "-window", "root", "-crop", f"{box.width}x{box.height}+{box.x}+{box.y}",
                          "-depth", "8", "txt:-"], capture_output=True, text=True, check=True).stdout
    rows = [[None] * box.width for _ in range(box.height)]
    for line in out.splitlines()[1:]:
        place, rest = line.split(":", 1)
        x, y = (int(v) for v in place.split(","))
        rows[y][x] = rest.split()[1]
    return rows


def check_text(label, on_x):
    """The label's text by boundary, its characters' extents against the glyphs drawn, its style."""
    text = label.queryText()
    check(text.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_WORD_START) == ("트랙바를 ", 0, 5)
          and text.getTextAfterOffset(2, pyatspi.TEXT_BOUNDARY_WORD_START) == ("끌어주세요.", 5, 11)
          and text.getTextBeforeOffset(7, pyatspi.TEXT_BOUNDARY_WORD_START) == ("트랙바를 ", 0, 5),
          "the line is two words at its space, at, after and before an offset")
    check(text.getStringAtOffset(6, pyatspi.TEXT_GRANULARITY_WORD) == ("끌어주세요.", 5, 11)
          and text.getStringAtOffset(3, pyatspi.TEXT_GRANULARITY_CHAR) == ("를", 3, 4)
          and text.getStringAtOffset(3, pyatspi.TEXT_GRANULARITY_SENTENCE) == (CAPTION, 0, 11)
          and text.getStringAtOffset(3, pyatspi.TEXT_GRANULARITY_LINE) == (CAPTION, 0, 11),
          "strings by character, word, sentence and line")
    check(text.getTextAtOffset(4, pyatspi.TEXT_BOUNDARY_WORD_END) == ("트랙바를", 0, 4)
          or text.getTextAtOffset(3, pyatspi.TEXT_BOUNDARY_WORD_END) == ("트랙바를", 0, 4),
          "a word by its end leaves the space to the next")
    coords = pyatspi.WINDOW_COORDS if not on_x else pyatspi.DESKTOP_COORDS
    whole = label.queryComponent().getExtents(coords)
    boxes = [text.getCharacterExtents(i, coords) for i in range(text.characterCount)]
    check(all(b[2] > 0 and b[3] == whole.height for b in boxes)
          and all(boxes[i][0] + boxes[i][2] == boxes[i + 1][0] for i in range(len(boxes) - 1))
          and boxes[0][0] == whole.x and boxes[0][1] == whole.y,
          "each character has a box, side by side from the label's corner")
    check(tuple(text.getRangeExtents(0, text.characterCount, coords))
          == (whole.x, whole.y, boxes[-1][0] + boxes[-1][2] - whole.x, whole.height),
          "the range's extents hold the characters' boxes")
    check(all(text.getOffsetAtPoint(b[0] + b[2] // 2, b[1] + b[3] // 2, coords) == i for i, b in enumerate(boxes))
          and text.getOffsetAtPoint(whole.x - 1, whole.y, coords) == -1,
          "the offset at each box's centre is its character's")
    attributes = dict(item.split(":", 1) for item in text.getDefaultAttributes().split(";") if item)
    print(f"  default attributes {attributes}")
    check(attributes.get("fg-color") == "0,0,0" and float(attributes.get("size", "0")) > 0
          and attributes.get("family-name") and "bg-color" in attributes,
          "its default attributes say the face, the size and the colours")
    check(text.getNSelections() == 0, "nothing is selected")
    if not on_x:
        return
    rows = screen_pixels(whole)
    background = rows[0][0]
    def inked(left, right):
        return any(row[x] != background for row in rows for x in range(left, right) if 0 <= x < whole.width)
    spaces = [i for i, c in enumerate(CAPTION) if c == " "]
    # A space's box is judged without its edge pixels, which its neighbours' smoothing may touch.
    ink = [inked(b[0] - whole.x + (i in spaces), b[0] - whole.x + b[2] - (i in spaces)) for i, b in enumerate(boxes)]
    print("  ink by character box: " + "".join("#" if i else "." for i in ink)
          + f" (boxes {[(b[0] - whole.x, b[2]) for b in boxes]})")
    check(all(inked_here != (i in spaces) for i, inked_here in enumerate(ink)),
          "a glyph is drawn in each character's box, and nothing in the space's")


def check_box(app, on_x):
    """The error box of a damaged picture: what an assistive client is told, and its OK pressed."""
    box = None

    def find_box():
        nonlocal box
        box = child_by_role(app, pyatspi.ROLE_ALERT)
        return box is not None
    check(spin(find_box, 10), "the error box is an alert")
    if box is None:
        return
    owner = child_by_role(app, pyatspi.ROLE_FRAME)
    print(f"  alert {box.name!r}: " + ", ".join(f"{c.getRoleName()} {c.name!r}" for c in box))
    check(box.name == app.name, "named by its caption")
    check(pyatspi.STATE_MODAL in states(box), "it is modal")
    check(owner is not None and pyatspi.STATE_ENABLED not in states(owner), "its owner is not enabled meanwhile")
    sign = child_by_role(box, pyatspi.ROLE_IMAGE)
    message = child_by_role(box, pyatspi.ROLE_LABEL)
    button = child_by_role(box, pyatspi.ROLE_PUSH_BUTTON)
    check(sign is not None and sign.name == "Error", "the stop sign is an image named \"Error\"")
    said = message.queryText().getText(0, -1) if message else ""
    check(said.startswith("JPEG error #") and said.endswith("."), f"the message is text: {said!r}")
    check(button is not None and button.name == "OK" and pyatspi.STATE_FOCUSED in states(button),
          "the OK push button has the focus")
    if button is None:
        return
    action = button.queryAction()
    check(action.nActions == 1 and action.getName(0) == "click", "its one action is click")
    check(action.doAction(0), "the client clicks it")
    check(spin(lambda: child_by_role(app, pyatspi.ROLE_ALERT) is None), "and the box is gone, as after OK")
    check(spin(lambda: owner is not None and pyatspi.STATE_ENABLED in states(owner)), "the owner is enabled again")


def pixel(x, y):
    out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    return out.splitlines()[-1].split()[2]


def press(mode, *keys):
    for key in keys:
        subprocess.run(["wtype", "-k", key] if mode == "wayland" else ["xdotool", "key", key], check=True)


def event_signals():
    """Counts the event signals on the accessibility bus, watched as a bus client that registers
    for no event with the registry (a listener that did register would make them be sent)."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), 0, -1, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    seen = []

    def heard(_connection, _sender, _path, interface, member, parameters):
        if interface.startswith("org.a11y.atspi.Event."):
            seen.append(f"{member}:{parameters[0]}")

    bus.signal_subscribe(None, None, None, None, None, Gio.DBusSignalFlags.NONE, heard)
    return bus, seen


def check_keystroke_listener(mode, value):
    """A preemptive synchronous keystroke listener, as a screen reader registers one, hears the
    keys while the program has the focus, and a key it consumes never reaches the program."""
    heard = []

    def listener(event):
        heard.append((event.type, event.event_string))
        return event.event_string == "Right"

    pyatspi.Registry.registerKeystrokeListener(listener, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                               synchronous=True, preemptive=True)
    try:
        spin(lambda: False, 0.3)
        start = value.currentValue
        # Right is consumed, Left is not: were Right handled, the value would come back to the start.
        press(mode, "Right", "Left")
        # The program waits 500 ms for each answer: the loop wakes for the registry's call at once.
        check(spin_promptly(lambda: (pyatspi.KEY_PRESSED_EVENT, "Left") in heard and value.currentValue != start),
              "the keystroke listener hears the keys with the program focused")
        print(f"  heard {heard}")
        check((pyatspi.KEY_PRESSED_EVENT, "Right") in heard and (pyatspi.KEY_RELEASED_EVENT, "Right") in heard,
              "it hears Right pressed and released")
        check(value.currentValue == start - 1, f"the consumed Right did not move the slider ({value.currentValue})")
    finally:
        pyatspi.Registry.deregisterKeystrokeListener(listener, kind=(pyatspi.KEY_PRESSED_EVENT,
                                                                     pyatspi.KEY_RELEASED_EVENT))


def main():
    mode = sys.argv[1]
    if mode == "box":
        app = find_program(name=sys.argv[2], children=2)
        check(app is not None, f"the program is found on the bus as {sys.argv[2]!r}, with its box")
        if app is not None:
            check_box(app, on_x=sys.argv[3:] == ["x11"])
        return 0 if not failures else 1
    app = find_program()
    check(app is not None, "the program is found on the bus as \"zoom\"")
    if app is None:
        return 1
    frame = app[0]
    slider = child_by_role(frame, pyatspi.ROLE_SLIDER)
    if mode == "find":
        value = slider.queryValue().currentValue if slider else None
        print(f"application {app.name!r} > frame {frame.name!r} > slider at {value}")
        check(slider is not None, "the frame holds the slider")
        return 0 if not failures else 1

    print(f"application {app.name!r} ({app.getRoleName()}), {app.childCount} child")
    check(app.getRole() == pyatspi.ROLE_APPLICATION, "the root is an application")
    check(frame.getRole() == pyatspi.ROLE_FRAME and frame.name == "Form1", "its child is the frame \"Form1\"")
    check(frame.parent == app, "the frame's parent is the application")
    check(pyatspi.STATE_ACTIVE in states(frame), "the frame is active")
    for child in frame:
        extents = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"  {child.getRoleName()} {child.name!r} at {tuple(extents)} states "
              + ",".join(sorted(pyatspi.stateToString(s) for s in states(child))))
    label = child_by_role(frame, pyatspi.ROLE_LABEL)
    image = child_by_role(frame, pyatspi.ROLE_IMAGE)
    check(label is not None and slider is not None and image is not None, "label, slider and image are there")
    check(label.name == CAPTION, "the label is named by its caption")
    text = label.queryText()
    # 11 characters in 29 bytes: a count of bytes would be found out here.
    check(text.getText(0, -1) == CAPTION and text.characterCount == len(CAPTION) == 11,
          "its text is the caption, 11 characters")
    check(text.getText(2, 4) == "바를" and text.getCharacterAtOffset(1) == ord("랙"),
          "text offsets count characters")

    check_text(label, on_x=mode != "wayland")

    value = slider.queryValue()
    print(f"  slider value {value.currentValue} in {value.minimumValue}..{value.maximumValue} "
          f"step {value.minimumIncrement}")
    check((value.currentValue, value.minimumValue, value.maximumValue, value.minimumIncrement)
          == (169, 10, 1000, 1), "the slider reads 169 in 10..1000, step 1")
    slider_states = states(slider)
    check({pyatspi.STATE_FOCUSABLE, pyatspi.STATE_FOCUSED, pyatspi.STATE_HORIZONTAL,
           pyatspi.STATE_ENABLED} <= slider_states, "the slider is focusable, focused, horizontal, enabled")
    check(slider.name == CAPTION, "the slider is named by the label above it")
    check(relation_targets(slider, pyatspi.RELATION_LABELLED_BY) == [label]
          and relation_targets(label, pyatspi.RELATION_LABEL_FOR) == [slider],
          "the slider is labelled by the label, the label is the label for the slider")
    check(pyatspi.STATE_FOCUSABLE not in states(image), "the image is not focusable")
    extents = slider.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    window_extents = slider.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    check((extents.width, extents.height) == (177, 45), "the slider is 177 x 45")
    check((window_extents.x, window_extents.y) == (88, 112), "it sits at 88, 112 in the window")
    if mode == "wayland":
        check((extents.x, extents.y) == (88, 112), "on Wayland its screen place is its place in the window")
    hit = frame.queryComponent().getAccessibleAtPoint(extents.x + 5, extents.y + 5, pyatspi.DESKTOP_COORDS)
    check(hit == slider, "hit testing inside the slider finds the slider")

    # Nobody has registered for an event yet: moving the slider sends none.
    watch, signals = event_signals()
    press(mode, "Right", "Right")
    moved = spin(lambda: value.currentValue == 171)
    # What the program sent before that value reaches the watch before the answer to this.
    watch.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", None, None,
                    0, -1, None)
    spin(lambda: True)
    check(moved and signals == [], f"with no listener moving the slider sends no event ({signals})")
    value.currentValue = 169
    spin(lambda: value.currentValue == 169)

    events = []
    pyatspi.Registry.registerEventListener(lambda e: events.append((e.type, e.source_role, e.detail1)),
                                           "object:property-change:accessible-value", "object:state-changed:focused",
                                           "focus:", "window:activate", "window:deactivate")
    spin(lambda: False, 0.3)
    subprocess.run(["wtype", "-k", "Right"] if mode == "wayland" else ["xdotool", "key", "Right"], check=True)
    check(spin(lambda: any(t == "object:property-change:accessible-value" for t, _, _ in events)),
          "a key press is told as object:property-change:accessible-value")
    check(value.currentValue == 170, "the value reads 170 after Right")
    check(spin(lambda: "PropertyChange:accessible-value" in signals),
          "registered, the value event is on the bus")

    on_x = mode != "wayland"
    if on_x:
        image_box = image.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        probe = (image_box.x + 300, image_box.y + 100)
        frame_box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        background = pixel(frame_box.x + 2, frame_box.y + 2)
        check(pixel(*probe) == background, "300 pixels into a box of 170 is background")
    value.currentValue = 500
    check(spin(lambda: value.currentValue == 500), "a value set by the client moves the slider to 500")
    check(spin(lambda: image.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width == 500),
          "the image follows to 500 x 500")
    if on_x:
        check(spin(lambda: pixel(*probe) != background), "and the picture is drawn there")
    value.currentValue = 5000
    check(spin(lambda: value.currentValue == 1000), "a value past the end is clamped to 1000")
    value.currentValue = 169
    spin(lambda: value.currentValue == 169)
    check_keystroke_listener(mode, value)
    value.currentValue = 169
    spin(lambda: value.currentValue == 169)
    if not on_x:
        return 0 if not failures else 1

    events.clear()
    other = subprocess.Popen(["xmessage", "-name", "away", "away"])
    try:
        window = subprocess.run(["xdotool", "search", "--sync", "--classname", "away"],
                                capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        check(spin(lambda: pyatspi.STATE_FOCUSED not in states(slider)
                   and pyatspi.STATE_ACTIVE not in states(frame)),
              "with the focus elsewhere the slider is not focused and the frame not active")
        check(spin(lambda: ("object:state-changed:focused", pyatspi.ROLE_SLIDER, 0) in events),
              "the slider's loss of focus is told")
        check(spin(lambda: any(t == "window:deactivate" for t, _, _ in events)), "the frame's deactivation is told")
        events.clear()
        check(slider.queryComponent().grabFocus(), "the client asks for the focus on the slider")
        check(spin(lambda: pyatspi.STATE_FOCUSED in states(slider) and pyatspi.STATE_ACTIVE in states(frame)),
              "the slider is focused again and the frame active")
        check(spin(lambda: any(t.startswith("focus:") and r == pyatspi.ROLE_SLIDER for t, r, _ in events)),
              "the focus event names the slider")
    finally:
        other.terminate()
        other.wait()
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
