"""mutter's remote-desktop pointer and keyboard, and its screen cast."""

import os
import subprocess
import time

import common as c
from common import wait_until
from pictures import Picture

class MutterPointer:
    """mutter's remote desktop: a pointer the compositor routes itself.

    Absolute, as a tablet's, a virtual machine's or a remote desktop's pointer
    moves (a position and nothing else), or relative, as a mouse or a touchpad
    moves it (by so much); clients hear relative motion only from the latter."""

    def __init__(self, bus_address):
        self.relative = False
        # Where the pointer is, for relative motion to get to a place.
        self.at = None
        from gi.repository import Gio, GLib
        self.GLib = GLib
        self.bus = Gio.DBusConnection.new_for_address_sync(
            bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        rd_name, sc_name = "org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.ScreenCast"
        wait_until(lambda: self._has(rd_name) and self._has(sc_name), 30)
        self.session = self._call(rd_name, "/org/gnome/Mutter/RemoteDesktop", rd_name, "CreateSession")[0]
        session_id = self._call(rd_name, self.session, "org.freedesktop.DBus.Properties", "Get",
                                GLib.Variant("(ss)", (rd_name + ".Session", "SessionId")))[0]
        cast = self._call(sc_name, "/org/gnome/Mutter/ScreenCast", sc_name, "CreateSession",
                          GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)))[0]
        self.stream = self._call(sc_name, cast, sc_name + ".Session", "RecordMonitor",
                                 GLib.Variant("(sa{sv})", ("", {})))[0]
        self.node = None

        def added(conn, sender, path, iface, signal_name, params, *rest):
            self.node = params.unpack()[0]

        self.bus.signal_subscribe(None, sc_name + ".Stream", "PipeWireStreamAdded", self.stream, None, 0, added)
        self._call(rd_name, self.session, rd_name + ".Session", "Start")
        context = GLib.MainContext.default()
        deadline = time.monotonic() + 30
        while self.node is None and time.monotonic() < deadline:
            context.iteration(False)
            time.sleep(0.02)
        if self.node is None:
            raise RuntimeError("mutter's screen cast gave no pipewire stream")

    def _has(self, name):
        try:
            return self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                              self.GLib.Variant("(s)", (name,)))[0]
        except Exception:
            return False

    def _call(self, name, path, iface, method, args=None):
        return self.bus.call_sync(name, path, iface, method, args, None, 0, 20000, None).unpack()

    def move(self, x, y):
        if self.relative and self.at is not None:
            dx, dy = x - self.at[0], y - self.at[1]
            if dx or dy:
                self._call("org.gnome.Mutter.RemoteDesktop", self.session, "org.gnome.Mutter.RemoteDesktop.Session",
                           "NotifyPointerMotionRelative", self.GLib.Variant("(dd)", (float(dx), float(dy))))
        else:
            self.place(x, y)
        self.at = (x, y)

    def place(self, x, y):
        """An absolute motion whatever the kind: where relative motion starts from."""
        self._call("org.gnome.Mutter.RemoteDesktop", self.session, "org.gnome.Mutter.RemoteDesktop.Session",
                   "NotifyPointerMotionAbsolute", self.GLib.Variant("(sdd)", (self.stream, float(x), float(y))))
        self.at = (x, y)

    def click(self):
        for pressed in (True, False):
            self.press(pressed)

    def press(self, pressed):
        self._call("org.gnome.Mutter.RemoteDesktop", self.session, "org.gnome.Mutter.RemoteDesktop.Session",
                   "NotifyPointerButton", self.GLib.Variant("(ib)", (0x110, pressed)))

    def hold(self, keysym, pressed):
        self._call("org.gnome.Mutter.RemoteDesktop", self.session, "org.gnome.Mutter.RemoteDesktop.Session",
                   "NotifyKeyboardKeysym", self.GLib.Variant("(ub)", (keysym, pressed)))

    def key(self, keysym, held=()):
        """A key pressed and released while the keys held (modifiers) are down."""
        for k in held:
            self.hold(k, True)
        self.hold(keysym, True)
        self.hold(keysym, False)
        for k in reversed(held):
            self.hold(k, False)

    def type(self, text):
        """Each character as a key pressed and released, by keysym (Latin-1 letters are their own)."""
        for ch in text:
            self.key(ord(ch))

    def picture(self, env, path):
        raw = path + ".raw"
        frame = c.WIDTH * c.HEIGHT * 4
        # The stream sends a frame on damage only; the keep-alive repeats the last one.
        command = ["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % self.node, "keepalive-time=100",
                   "num-buffers=3", "!", "videoconvert", "!", "video/x-raw,format=RGBx", "!",
                   "filesink", "location=" + raw]
        # On a busy machine a stream now and then never starts: a new one does.
        for attempt in range(3):
            try:
                r = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                break
            except subprocess.TimeoutExpired:
                if attempt == 2:
                    raise
        data = open(raw, "rb").read() if os.path.exists(raw) else b""
        os.unlink(raw) if os.path.exists(raw) else None
        if r.returncode != 0 or len(data) < frame:
            return None
        last = data[len(data) // frame * frame - frame:len(data) // frame * frame]
        rgb = bytearray(c.WIDTH * c.HEIGHT * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = last[0::4], last[1::4], last[2::4]
        picture = Picture(c.WIDTH, c.HEIGHT, bytes(rgb))
        picture.save_png(path)
        return picture
