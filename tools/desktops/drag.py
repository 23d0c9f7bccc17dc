"""A file dragged from a native window to the notch: the dock opens, and the
file dropped on its shelf lands there."""

import os
import time

import common as c
from common import wait_until
from compositors import shelf_holds, write_settings
from xside import XView

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag-source")


def magenta_box(picture):
    """Where the drag source's window shows, or None."""
    xs, ys = [], []
    for y in range(0, picture.height, 8):
        for x in range(0, picture.width, 8):
            if picture.pixel(x, y) == (255, 0, 255):
                xs.append(x)
                ys.append(y)
    if len(xs) < 50:
        return None
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def dock_bottom(picture, offset):
    """The open dock's lower edge under the notch: the first of its black fill seen from below."""
    ox, oy = offset
    for y in range(c.HEIGHT - 1, 60, -1):
        if max(picture.pixel(ox + c.CENTRE_X, oy + y)) < 24:
            return y
    return None


def look_at_drag(desktop, program):
    """Drags a file from the native window to the notch as a hand would, then
    down onto the shelf of the dock that opened, and lets go there."""
    seen = {}
    home = os.path.join(desktop.work, "zorvane-home")
    write_settings(home, shelf=True)
    dragged = os.path.join(desktop.work, "report.txt")
    with open(dragged, "w") as f:
        f.write("a file from another program\n")
    log = os.path.join(desktop.logs, "drag-source.log")
    desktop.procs.start("drag-source", [SOURCE, dragged],
                        dict(desktop.wayland_env, GDK_BACKEND="wayland", GSK_RENDERER="cairo"),
                        stdout=open(log, "wb"))
    shown = wait_until(lambda: (lambda p: magenta_box(p) if p else None)(desktop.picture("drag-source")), 90, 0.5)
    if not shown:
        return {"error": "the drag source's window did not show"}
    ox, oy = desktop.offset
    sx, sy, sw, sh = shown
    # A point of the source away from the top centre, where the overlay lies.
    grab = (sx - ox + sw // 2, sy - oy + sh - 40)
    if grab[1] < 300:
        grab = (sx - ox + 40, sy - oy + sh - 40)

    env = desktop.app_env(home)
    desktop.move(*grab)
    desktop.procs.start("zorvane", program, env)
    xv = XView(desktop.x_env)
    try:
        if not wait_until(lambda: len(xv.panels()) >= 2, 60, 0.25):
            return {"error": "no overlay panel appeared on XWayland"}

        def dock():
            return next((p for p in xv.panels() if p["width"] > 512), None)

        # Pressed on the file and drawn up to the notch, as a hand would.
        desktop.pointer.press(True)
        desktop.glide(grab, (grab[0] + 24, grab[1] - 24), step=4, pause=0.02)
        started = wait_until(lambda: "drag-begin" in open(log, errors="replace").read(), 20)
        seen["drag_started"] = bool(started)
        notch = (c.CENTRE_X, 12)
        desktop.glide((grab[0] + 24, grab[1] - 24), notch, step=8, pause=0.016)
        # A drag moves on as the hand does: small motions over the notch while it waits.
        opened = None
        deadline = time.monotonic() + 15
        wiggle = 0
        while time.monotonic() < deadline and not opened:
            wiggle += 1
            desktop.move(notch[0] + wiggle % 2, notch[1])
            opened = dock()
            time.sleep(0.05)
        seen["dock_opens_on_drag"] = bool(opened)
        if opened:
            # Once it has grown: the same lower edge in two pictures.
            edges = []

            def grown():
                picture = desktop.picture("drag-dock")
                edges.append(dock_bottom(picture, desktop.offset) if picture else None)
                return len(edges) > 1 and edges[-1] and edges[-1] > 150 and edges[-1] == edges[-2]

            wait_until(grown, 20, 0)
            bottom = edges[-1]
            # A little below the dock's middle: its page, where the shelf is.
            target = (c.CENTRE_X, bottom * 55 // 100 if bottom else 200)
            seen["drop_at"] = list(target)
            desktop.glide(notch, target, step=6, pause=0.02)
            for i in range(10):
                desktop.move(target[0] + i % 2, target[1])
                time.sleep(0.05)
            seen["dock_open_at_drop"] = bool(dock())
        desktop.pointer.press(False)
        seen["drag_ended"] = bool(wait_until(lambda: "drag-end" in open(log, errors="replace").read(), 20))
        seen["drop_on_shelf"] = bool(opened) and bool(wait_until(lambda: shelf_holds(home, os.path.basename(dragged)), 15))
    finally:
        xv.close()
    return seen
