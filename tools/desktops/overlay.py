"""The overlay's checks on a started desktop: panels, clicks beside the drawing, the dock, keys, the lamp."""

import os
import subprocess
import time

import common as c
from common import wait_until
from compositors import write_settings
from xside import XView, leave_x_pointer_at, x_windows

def settled(desktop, label, key, timeout=60):
    """A picture once the output has stopped changing where key looks (None: not
    ready): two in a row with the same key. Compositors map, place and fade
    windows in over a while, longer on a busy machine."""
    last = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        picture = desktop.picture(label)
        now = key(picture) if picture else None
        if now is not None and last is not None and now == last:
            return picture
        last = now
    return None


def grid_points(area_width, area_height, columns, rows):
    """Cell centres of a grid over the top-centre area, in output coordinates."""
    left = c.CENTRE_X - area_width // 2
    return [(left + (2 * i + 1) * area_width // (2 * columns), (2 * j + 1) * area_height // (2 * rows))
            for j in range(rows) for i in range(columns)]


# How long a hand rests inside the open dock before it leaves: past every
# delay after which a leave heard by mistake would have let the dock go.
REST = 1.5
# The row the hand rests on, in the open dock's header.
DOCK_ROW = 60


def dock_panel(xv):
    """The open dock's panel, taking the pointer, or None."""
    return next((p for p in xv.panels() if p["width"] > 512 and xv.takes_pointer(p["id"])), None)


def dock_edge(picture, y, offset):
    """The open dock's left edge on row y: where its black fill starts, past the shadow around it."""
    ox, oy = offset
    for x in range(c.CENTRE_X - 400, c.CENTRE_X):
        if all(max(picture.pixel(ox + x + i, oy + y)) < 24 for i in range(4)):
            return x
    return None


def leave_dock(desktop, xv, how, rest, away):
    """Opens the dock from below the notch, rests at rest (6 px inside its left
    edge) and leaves it in one jump or gliding out over that edge. How long
    after the pointer left the dock let the pointer through (heard) and its
    panel was gone."""
    desktop.glide((c.CENTRE_X, 160), (c.CENTRE_X, 10), step=8)
    panel = wait_until(lambda: dock_panel(xv), 10, 0.02)
    if not panel:
        return {"opened": False}
    desktop.glide((c.CENTRE_X, 10), rest, step=8)
    time.sleep(REST)
    record = {"opened": True, "stayed": dock_panel(xv) is not None}
    heard = []

    def let_go():
        """Whether the dock lets the pointer through (or has gone), noting when it was first seen to."""
        if not heard and (not xv.takes_pointer(panel["id"]) or dock_panel(xv) is None):
            heard.append(time.monotonic())
        return bool(heard)

    if how == "jump":
        left = time.monotonic()
        desktop.move(*away)
    else:
        # 4 px a step: out over the edge at the second, then on away from
        # the dock, down past it and across to the native window, looking
        # after each step.
        path = [(rest[0] - 4 * step, rest[1]) for step in range(1, 6)]
        for x1, y1 in ((rest[0] - 150, rest[1]), (rest[0] - 150, away[1]), away):
            x0, y0 = path[-1]
            count = max(1, max(abs(x1 - x0), abs(y1 - y0)) // 16)
            path += [(x0 + (x1 - x0) * i // count, y0 + (y1 - y0) * i // count) for i in range(1, count + 1)]
        for step, point in enumerate(path, 1):
            desktop.move(*point)
            if step == 2:
                left = time.monotonic()
            let_go()
            time.sleep(0.008)
    wait_until(let_go, 10, 0.005)
    record["heard_ms"] = round((heard[0] - left) * 1000) if heard else None
    gone = wait_until(lambda: not any(p["id"] == panel["id"] for p in xv.panels()), 10, 0.01)
    record["gone_ms"] = round((time.monotonic() - left) * 1000) if gone else None
    return record


def look_at(desktop, program, probe, settle, lamp=False, design=None, grid=False, pointers=(), leaves=0):
    """Runs the checks on a started desktop; returns what was seen."""
    seen = {}
    desktop.start_wev()
    before = settled(desktop, "wev", lambda p: p.rgb if p.checkerboard() else None)
    if not before:
        return dict(seen, error="wev's window did not show")
    native = before.checkerboard()
    if desktop.name == "weston" and native[1] > 2:
        # Its desktop shell places a new window anywhere: dragged with Super
        # held to the top edge, wev lies under part of the overlay as under
        # mutter, and part of it lies away from every panel.
        grab = (native[0] + 20, native[1] + 20)
        target = (c.CENTRE_X + 60 - native[2] + 20, 20)
        desktop.move(*grab)
        desktop.pointer.hold(0xffeb, True)
        time.sleep(0.3)
        desktop.pointer.press(True)
        desktop.glide(grab, target, step=8)
        desktop.pointer.press(False)
        desktop.pointer.hold(0xffeb, False)
        before = settled(desktop, "wev", lambda p: p.rgb if p.checkerboard() and p.checkerboard()[1] <= 2 else None)
        if not before:
            return dict(seen, error="wev's window could not be moved to the top centre")
        native = before.checkerboard()
    if desktop.name in ("kwin", "sway"):
        # wev covers the nested output, so its box is where that output lies in mutter.
        desktop.offset = (native[0], native[1])
    seen["native_window"] = list(native)

    home = os.path.join(desktop.work, "zorvane-home")
    write_settings(home, lamp, design)
    env = desktop.app_env(home)
    def dock_open():
        return any(p["width"] > 512 for p in x_windows(desktop.x_env))

    # XWayland's last known pointer on the notch's strip, as an X window there
    # leaves it, while the compositor's pointer rests elsewhere.
    if not probe:
        seen["stale_x_pointer"] = leave_x_pointer_at(desktop.x_env, c.CENTRE_X, 10)
    # As in a Wayland session: the compositor's socket is named, the overlay still draws through XWayland.
    desktop.procs.start("zorvane", program, env)
    panels = wait_until(lambda: (lambda w: w if len(w) >= (1 if probe else 2) else None)(
        x_windows(desktop.x_env)), 60)
    if not panels:
        return dict(seen, error="no overlay panel appeared on XWayland")
    if probe:
        time.sleep(settle)
    else:
        # Nothing moved: no dock drops by itself while the overlay settles.
        seen["no_dock_at_start"] = not wait_until(dock_open, max(settle, 3.0), 0.25)
    panels = x_windows(desktop.x_env)
    with open(os.path.join(desktop.logs, "x-windows.txt"), "w") as f:
        f.write(subprocess.run(["xwininfo", "-root", "-tree"], env=desktop.x_env, capture_output=True, text=True,
                               timeout=20).stdout)
        for p in panels:
            for command in (["xwininfo", "-shape", "-id", p["id"]], ["xprop", "-id", p["id"]]):
                f.write(subprocess.run(command, env=desktop.x_env, capture_output=True, text=True, timeout=20).stdout)
    seen["panels"] = panels
    seen["panels_unmanaged"] = all(p["override_redirect"] for p in panels)
    # All but the lamp cord's, which lies at the cord's grip; a further piece
    # of the artwork lies right under another.
    centred = [p for p in panels if (p["width"], p["height"]) != (24, 28)]
    seen["panels_top_centre"] = all(
        abs(p["x"] + p["width"] // 2 - c.CENTRE_X) <= 1
        and (p["y"] == 0 or any(q["y"] + q["height"] == p["y"] for q in centred if q is not p))
        for p in centred)

    # Away from everything first, so each point's enter shows.
    desktop.move(c.WIDTH - 20, c.HEIGHT - 20)
    # The panel rectangles, where they show in the picture (the same unless nested).
    ox, oy = desktop.offset
    # Where the overlay may draw: the artwork's planned frame at the top centre,
    # whatever the panels' own sizes.
    area = {"x": c.CENTRE_X - 256, "y": 0, "width": 512, "height": 232}
    nx, ny, nw, nh = native

    def undrawn(after):
        """Points beside the drawing: where the overlay may draw, over wev, the picture unchanged around them."""
        points = []
        for y in range(area["y"] + 12, area["y"] + area["height"] - 4, 20):
            for x in range(area["x"] + 12, area["x"] + area["width"] - 4, 24):
                px, py = ox + x, oy + y
                if nx + 6 <= px < nx + nw - 6 and ny + 6 <= py < ny + nh - 6 and (probe or after.same_around(before, px, py)):
                    points.append((x, y))
        # A spread of them, not one corner.
        step = max(1, len(points) // 8)
        points = points[::step][:8]
        if grid:
            # Every undrawn cell centre of an 8 x 7 grid over the top-centre 700 x 300 that lies over wev.
            points = [(x, y) for x, y in grid_points(700, 300, 8, 7)
                      if nx + 6 <= ox + x < nx + nw - 6 and ny + 6 <= oy + y < ny + nh - 6
                      and after.same_around(before, ox + x, oy + y)]
        return points

    # Compositors fade new windows in: the points once two pictures in a row agree on them.
    after = settled(desktop, "overlay", lambda p: tuple(undrawn(p)))
    if not after:
        return dict(seen, error="no settled picture with the overlay")
    seen["drawn_at_top_centre"] = any(
        not after.same_around(before, ox + c.CENTRE_X, oy + y, 1) for y in (4, 10, 16))
    points = undrawn(after)
    # A point of wev's away from every panel shows the pointer and wev work at all.
    control = next(((x, y) for y in range(ny + 20, ny + nh - 20, 20) for x in range(nx + 20, nx + nw - 20, 20)
                    if not any(p["x"] - 10 <= x - ox < p["x"] + p["width"] + 10 and p["y"] - 10 <= y - oy < p["y"] + p["height"] + 10
                               for p in panels)), None)
    clicks = []
    for x, y in ([(control[0] - ox, control[1] - oy)] if control else []) + points:
        desktop.move(c.WIDTH - 20, c.HEIGHT - 20)
        enters, buttons = desktop.wev_counts()
        desktop.move(x, y)
        time.sleep(0.3)
        desktop.pointer.click()
        got = wait_until(lambda: desktop.wev_counts()[1] > buttons, 10)
        clicks.append({"x": x, "y": y, "enter": desktop.wev_counts()[0] > enters, "button": bool(got)})
    if control:
        seen["control_click"] = clicks.pop(0)["button"]
    seen["clicks_beside"] = clicks

    if not probe:
        xv = XView(desktop.x_env)
        # The dock drops when the pointer rests on the notch.
        desktop.move(c.CENTRE_X, 8)
        time.sleep(0.2)
        desktop.move(c.CENTRE_X + 1, 10)
        seen["dock_opens_on_hover"] = bool(wait_until(lambda: dock_panel(xv), 10, 0.05))
        rest = None
        if seen["dock_opens_on_hover"]:
            # Once it has grown: the same edge in two pictures in a row.
            opened = settled(desktop, "dock", lambda p: dock_edge(p, DOCK_ROW, desktop.offset), 20)
            edge = dock_edge(opened, DOCK_ROW, desktop.offset) if opened else None
            rest = (edge + 6, DOCK_ROW) if edge is not None else None
            seen["dock_edge"] = edge
            # A hand resting where the dock opened: the notch's panel goes
            # away under it and compositors tell XWayland nothing until it moves.
            time.sleep(2.0)
            seen["dock_stays_open_at_rest"] = bool(dock_panel(xv))
            # Gone in one jump from there, without a motion inside the open dock first.
            desktop.move(c.WIDTH - 20, c.HEIGHT - 20)
            seen["dock_closes_on_jump_from_rest"] = bool(wait_until(lambda: not dock_panel(xv), 10, 0.05))

        # Onto the native window well away from every panel: (centre + 500, 700)
        # where it lies there, else its lower corner furthest from the notch.
        def on_native(x, y):
            return nx + 20 <= x + ox < nx + nw - 20 and ny + 20 <= y + oy < ny + nh - 20
        corners = [(nx - ox + 30, ny - oy + nh - 30), (nx - ox + nw - 30, ny - oy + nh - 30)]
        jump = next((p for p in [(c.CENTRE_X + 500, 700)] + sorted(corners, key=lambda q: -abs(q[0] - c.CENTRE_X))
                     if on_native(*p)), corners[0])
        seen["leaves"] = []
        for kind in pointers if rest else ():
            desktop.pointer.relative = kind == "relative"
            desktop.pointer.place(jump[0] + ox, jump[1] + oy)
            for _ in range(leaves):
                for how in ("jump", "glide"):
                    record = leave_dock(desktop, xv, how, rest, jump)
                    record.update(pointer=kind, how=how)
                    seen["leaves"].append(record)
        desktop.pointer.relative = False
        desktop.pointer.place(jump[0] + ox, jump[1] + oy)
        # Where the open dock lay over the native window, reached in one jump:
        # the clicks reach it once the dock has gone.
        below = next((p for p in ((c.CENTRE_X, 150), (c.CENTRE_X - 100, 150), (c.CENTRE_X + 100, 150)) if on_native(*p)),
                     (c.CENTRE_X, 150))
        desktop.move(*below)
        got = 0
        for _ in range(3):
            enters, buttons = desktop.wev_counts()
            desktop.pointer.click()
            got += bool(wait_until(lambda: desktop.wev_counts()[1] > buttons, 10))
        seen["clicks_after_jump"] = got
        # And clicks beside the drawing still reach it.
        if points:
            enters, buttons = desktop.wev_counts()
            desktop.move(*points[0])
            desktop.pointer.click()
            seen["click_after_dock"] = bool(wait_until(lambda: desktop.wev_counts()[1] > buttons, 10))
        xv.close()
        # Keys typed into wev while the dock drops and closes all arrive there.
        desktop.move(*jump)
        time.sleep(0.2)
        desktop.pointer.click()
        # The compositor's keyboard appears with its first key: a Shift, then wev has the keyboard.
        desktop.pointer.key(0xffe1)
        wait_until(lambda: "wl_keyboard] enter" in desktop.wev_text(), 10)
        time.sleep(0.5)
        typed_before, lost_before = desktop.wev_keys()
        desktop.pointer.type("a")
        desktop.move(c.CENTRE_X, 8)
        time.sleep(0.1)
        desktop.move(c.CENTRE_X + 1, 10)
        desktop.pointer.type("b")
        seen["dock_opens_while_typing"] = bool(wait_until(dock_open, 10))
        time.sleep(0.3)
        desktop.pointer.type("c")
        desktop.glide((c.CENTRE_X + 1, 10), jump)
        desktop.pointer.type("d")
        wait_until(lambda: not dock_open(), 10)
        time.sleep(0.3)
        desktop.pointer.type("ef")
        wait_until(lambda: len(desktop.wev_keys()[0]) >= len(typed_before) + 6, 10)
        typed, lost = desktop.wev_keys()
        seen["keys_arrived"] = typed[len(typed_before):]
        seen["keyboard_lost"] = lost - lost_before
    if lamp and not probe:
        # A hand coming up to the grip from the desktop below pulls the cord
        # (through the notch it would drop the dock over it).
        cords = [p for p in x_windows(desktop.x_env) if (p["width"], p["height"]) == (24, 28)]
        seen["lamp_cord_panel"] = bool(cords)
        if cords:
            cord = cords[0]
            grip = (cord["x"] + 12, cord["y"] + 14)
            desktop.move(c.WIDTH - 20, c.HEIGHT - 20)
            time.sleep(0.5)
            lit = desktop.picture("lamp-before")
            enters, buttons = desktop.wev_counts()
            below = (grip[0] + 60, grip[1] + 160)
            desktop.move(*below)
            time.sleep(0.3)
            desktop.glide(below, grip, step=4)
            time.sleep(0.5)
            desktop.pointer.press(True)
            desktop.glide(grip, (grip[0], grip[1] + 30), step=3)
            desktop.pointer.press(False)
            seen["lamp_cord_took_the_pull"] = not wait_until(lambda: desktop.wev_counts()[1] > buttons, 2)
            time.sleep(1.5)
            desktop.move(c.WIDTH - 20, c.HEIGHT - 20)
            time.sleep(1.5)
            unlit = desktop.picture("lamp-after")
            ox, oy = desktop.offset
            seen["lamp_toggled"] = bool(lit and unlit and not lit.same_around(unlit, ox + c.CENTRE_X, oy + 90, 6))
    return seen
