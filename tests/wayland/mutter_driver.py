#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Drives a headless mutter for the tests and reads its monitor back, through mutter's own
# remote desktop and screen cast services on the session bus. One process for the whole run:
# mutter drops the input devices when the caller's connection goes.
#
# Commands on standard input, one a line, each answered by one line on standard output
# ("ok", or "error: why"):
#   key NAME...         press keys by their keysym names in order, then release them in reverse
#   move X Y            the pointer to a point of the monitor
#   button N down|up    a pointer button (1 left, 2 middle, 3 right)
#   click X Y           move there and click the left button
#   shot PATH           the monitor's pixels, settled, into PATH as a binary PPM
import sys
import threading
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gio, GLib, Gst  # noqa: E402

KEYSYMS = {
    "Home": 0xFF50, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54,
    "Page_Up": 0xFF55, "Page_Down": 0xFF56, "End": 0xFF57, "Return": 0xFF0D,
    "Escape": 0xFF1B, "Shift_L": 0xFFE1, "Alt_L": 0xFFE9, "Tab": 0xFF09, "space": 0x20,
}
# evdev's BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, numbered as X numbers them.
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}
MONITOR = "Meta-0"
# A frame mutter has not sent again within this long shows the screen as it stays.
SETTLED = 0.15


class Mutter:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.loop = GLib.MainLoop()
        self.frame = None
        self.frame_time = 0.0
        self.frame_lock = threading.Condition()
        self.node = None

        # mutter takes its names on the bus a moment after its socket appears.
        deadline = time.monotonic() + 10
        while True:
            try:
                desktop = self.call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                                    "CreateSession", None, "(o)")[0]
                break
            except GLib.Error:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.desktop = desktop
        session_id = self.property(desktop, "org.gnome.Mutter.RemoteDesktop.Session", "SessionId")
        cast = self.call("/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast", "CreateSession",
                         GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                         "(o)")[0]
        self.stream = self.call(cast, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                                GLib.Variant("(sa{sv})", (MONITOR, {"cursor-mode": GLib.Variant("u", 0)})),
                                "(o)")[0]
        self.bus.signal_subscribe(None, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                                  self.stream, None, Gio.DBusSignalFlags.NONE, self.on_stream, None)
        threading.Thread(target=self.loop.run, daemon=True).start()
        self.call(desktop, "org.gnome.Mutter.RemoteDesktop.Session", "Start", None, None)
        deadline = time.monotonic() + 10
        while self.node is None:
            if time.monotonic() > deadline:
                raise RuntimeError("no screen cast stream")
            time.sleep(0.02)
        self.start_frames()
        # The devices appear on first use; before the program starts, so it sees both.
        self.key("Shift_L")
        self.move(1279, 1023)

    def call(self, path, interface, method, arguments, reply):
        return self.bus.call_sync("org.gnome.Mutter.RemoteDesktop" if "RemoteDesktop" in interface
                                  else "org.gnome.Mutter.ScreenCast", path, interface, method, arguments,
                                  GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)

    def property(self, path, interface, name):
        reply = self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, "org.freedesktop.DBus.Properties",
                                   "Get", GLib.Variant("(ss)", (interface, name)), GLib.VariantType("(v)"),
                                   Gio.DBusCallFlags.NONE, 5000, None)
        return reply[0]

    def on_stream(self, connection, sender, path, interface, signal, parameters, data):
        self.node = parameters[0]

    def start_frames(self):
        Gst.init(None)
        self.pipeline = Gst.parse_launch(
            f"pipewiresrc path={self.node} always-copy=true ! videoconvert ! video/x-raw,format=RGB "
            "! appsink name=sink emit-signals=true max-buffers=1 drop=true sync=false")
        self.pipeline.get_by_name("sink").connect("new-sample", self.on_sample)
        bus = self.pipeline.get_bus()
        bus.add_signal_watch()
        bus.connect("message", self.on_message)
        self.pipeline.set_state(Gst.State.PLAYING)

    def on_message(self, bus, message):
        # A stream that does not negotiate says so here; the test's output shows it.
        if message.type in (Gst.MessageType.ERROR, Gst.MessageType.WARNING):
            error, debug = message.parse_error() if message.type == Gst.MessageType.ERROR else message.parse_warning()
            print(f"mutter_driver: {message.src.get_name()}: {error.message} ({debug})", file=sys.stderr, flush=True)

    def on_sample(self, sink):
        sample = sink.emit("pull-sample")
        caps = sample.get_caps().get_structure(0)
        buffer = sample.get_buffer()
        ok, info = buffer.map(Gst.MapFlags.READ)
        if ok:
            frame = (caps.get_value("width"), caps.get_value("height"), bytes(info.data))
            buffer.unmap(info)
            with self.frame_lock:
                self.frame = frame
                self.frame_time = time.monotonic()
                self.frame_lock.notify_all()
        return Gst.FlowReturn.OK

    def session(self, method, arguments):
        self.call(self.desktop, "org.gnome.Mutter.RemoteDesktop.Session", method, arguments, None)

    def key(self, *names):
        unknown = [name for name in names if name not in KEYSYMS]
        if unknown:
            raise RuntimeError(f"no keysym known for {' '.join(unknown)}")
        keysyms = [KEYSYMS[name] for name in names]
        for keysym in keysyms:
            self.session("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, True)))
        for keysym in reversed(keysyms):
            self.session("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, False)))

    def move(self, x, y):
        self.session("NotifyPointerMotionAbsolute", GLib.Variant("(sdd)", (self.stream, float(x), float(y))))

    def button(self, number, down):
        self.session("NotifyPointerButton", GLib.Variant("(ib)", (BUTTONS[number], down)))

    def shot(self, path):
        # The first frame waits on PipeWire's negotiation, slow on a loaded machine; later ones
        # only on the screen settling.
        deadline = time.monotonic() + (5 if self.frame is not None else 30)
        with self.frame_lock:
            while self.frame is None or time.monotonic() - self.frame_time < SETTLED:
                if time.monotonic() > deadline:
                    break
                self.frame_lock.wait(0.03)
            if self.frame is None:
                raise RuntimeError("no frame from the screen cast")
            width, height, data = self.frame
        stride = len(data) // height
        with open(path, "wb") as out:
            out.write(b"P6 %d %d 255\n" % (width, height))
            for row in range(height):
                out.write(data[row * stride:row * stride + width * 3])


def main():
    try:
        mutter = Mutter()
    except Exception as error:  # the fixture reports it as the reason mutter did not come up
        print(f"error: {error}", flush=True)
        return 1
    print("ok", flush=True)
    for line in sys.stdin:
        words = line.replace("+", " ").split()
        try:
            if words[0] == "key":
                mutter.key(*words[1:])
            elif words[0] == "move":
                mutter.move(int(words[1]), int(words[2]))
            elif words[0] == "button":
                mutter.button(int(words[1]), words[2] == "down")
            elif words[0] == "click":
                mutter.move(int(words[1]), int(words[2]))
                mutter.button(1, True)
                mutter.button(1, False)
            elif words[0] == "shot":
                mutter.shot(words[1])
            else:
                raise RuntimeError(f"unknown command {words[0]}")
            print("ok", flush=True)
        except Exception as error:
            print(f"error: {error}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
