"""What XWayland says: the overlay's windows, its pointer."""

import ctypes
import os
import subprocess
import sys

import common as c

# --- X side -----------------------------------------------------------------

def x_windows(env):
    """The root's mapped children named as an overlay panel: id, geometry, override-redirect."""
    r = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True, timeout=20)
    out = []
    for line in r.stdout.splitlines():
        line = line.strip()
        if not line.startswith("0x") or not any('"%s"' % n in line for n in c.PANEL_NAMES):
            continue
        wid = line.split()[0]
        info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, timeout=20).stdout
        fields = {}
        for row in info.splitlines():
            if ":" in row:
                key, value = row.split(":", 1)
                fields[key.strip()] = value.strip()
        if fields.get("Map State") != "IsViewable":
            continue
        out.append({
            "id": wid,
            "x": int(fields.get("Absolute upper-left X", 0)), "y": int(fields.get("Absolute upper-left Y", 0)),
            "width": int(fields.get("Width", 0)), "height": int(fields.get("Height", 0)),
            "override_redirect": fields.get("Override Redirect State") == "yes",
        })
    return out


# XWayland's own idea of the pointer, moved as an X client's warp moves it:
# the compositor's pointer stays where it is. Prints where XWayland then says it is.
WARP = r"""
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
d = x11.XOpenDisplay(None)
if not d:
    sys.exit(1)
root = x11.XDefaultRootWindow(d)
x11.XWarpPointer(d, 0, root, 0, 0, 0, 0, int(sys.argv[1]), int(sys.argv[2]))
x11.XSync(d, 0)
w, rx, ry, wx, wy, m = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_uint()
x11.XQueryPointer(d, root, ctypes.byref(w), ctypes.byref(w), ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(wx),
                  ctypes.byref(wy), ctypes.byref(m))
print(rx.value, ry.value)
"""


def leave_x_pointer_at(env, x, y):
    """Where XWayland says the pointer is after the warp, or None."""
    r = subprocess.run([sys.executable, "-c", WARP, str(x), str(y)], env=env, capture_output=True, text=True, timeout=20)
    try:
        return tuple(int(v) for v in r.stdout.split())
    except ValueError:
        return None


class XView:
    """A connection of our own to XWayland, quick enough to time the dock by:
    the overlay's top-level windows and the input shape of one."""

    class Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                    ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                    ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

    # Windows go away between listing and asking: such errors are not fatal here.
    _ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)

    def __init__(self, env):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        self.xext = ctypes.CDLL("libXext.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler(self._ignore)
        self.xext.XShapeGetRectangles.restype = ctypes.c_void_p
        self.xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p,
                                                  ctypes.c_void_p]
        saved = os.environ.get("XAUTHORITY")
        if env.get("XAUTHORITY"):
            os.environ["XAUTHORITY"] = env["XAUTHORITY"]
        self.display = x11.XOpenDisplay(env["DISPLAY"].encode())
        if saved is None:
            os.environ.pop("XAUTHORITY", None)
        else:
            os.environ["XAUTHORITY"] = saved
        if not self.display:
            raise RuntimeError("no connection to %s" % env["DISPLAY"])
        self.root = x11.XDefaultRootWindow(self.display)

    def panels(self):
        """The overlay's mapped top-level windows: id, geometry, override-redirect, as x_windows gives them."""
        x11, d = self.x11, self.display
        root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(d, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                              ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        out = []
        for wid in ids:
            name = ctypes.c_char_p()
            if not x11.XFetchName(d, wid, ctypes.byref(name)) or not name.value:
                continue
            title = name.value.decode(errors="replace")
            x11.XFree(name)
            if title not in c.PANEL_NAMES:
                continue
            a = self.Attributes()
            if not x11.XGetWindowAttributes(d, wid, ctypes.byref(a)) or a.map_state != 2:
                continue
            out.append({"id": hex(wid), "x": a.x, "y": a.y, "width": a.width, "height": a.height,
                        "override_redirect": bool(a.override_redirect)})
        return out

    def takes_pointer(self, wid):
        """Whether the window's input shape holds anything."""
        count, ordering = ctypes.c_int(), ctypes.c_int()
        rects = self.xext.XShapeGetRectangles(self.display, int(wid, 16), 2, ctypes.byref(count), ctypes.byref(ordering))
        if rects:
            self.x11.XFree(rects)
        return count.value > 0

    def close(self):
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay(self.display)
