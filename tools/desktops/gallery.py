"""A first start's gallery window against the output and the work area."""

import glob
import json
import os
import subprocess
import time

import common as c
from common import wait_until

# --- the gallery ------------------------------------------------------------

def x_info(env, wid):
    """xwininfo's fields for a window, by their labels."""
    r = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, timeout=20)
    fields = {}
    for row in r.stdout.splitlines():
        if ":" in row:
            key, value = row.split(":", 1)
            fields[key.strip()] = value.strip()
    return fields


def x_cardinals(env, wid, atom):
    """A CARDINAL list property of a window (or "-root"), or None where it is not set."""
    where = ["-root"] if wid == "-root" else ["-id", wid]
    r = subprocess.run(["xprop"] + where + [atom], env=env, capture_output=True, text=True, timeout=20)
    if "=" not in r.stdout:
        return None
    try:
        return [int(v) for v in r.stdout.split("=", 1)[1].replace(",", " ").split()]
    except ValueError:
        return None


def gallery_window(env):
    """The gallery's own X window (not its frame), mapped: id and absolute geometry, or None."""
    r = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True, timeout=20)
    for line in r.stdout.splitlines():
        line = line.strip()
        if not line.startswith("0x") or '"Zorvane"' not in line:
            continue
        wid = line.split()[0]
        fields = x_info(env, wid)
        if fields.get("Map State") != "IsViewable" or fields.get("Override Redirect State") == "yes":
            continue
        width, height = int(fields.get("Width", 0)), int(fields.get("Height", 0))
        if width <= 500:
            continue
        return {"id": wid, "rect": [int(fields.get("Absolute upper-left X", 0)), int(fields.get("Absolute upper-left Y", 0)),
                                    width, height]}
    return None


def root_child_of(env, wid):
    """The root's child that holds a window (its frame under a reparenting window manager), or the window."""
    for _ in range(10):
        r = subprocess.run(["xwininfo", "-children", "-id", wid], env=env, capture_output=True, text=True, timeout=20)
        parent = next((l.split(":", 1)[1].split()[0] for l in r.stdout.splitlines()
                       if l.strip().startswith("Parent window id:")), None)
        root = next((l.split(":", 1)[1].split()[0] for l in r.stdout.splitlines()
                     if l.strip().startswith("Root window id:")), None)
        if not parent or parent == root:
            return wid
        wid = parent
    return wid


# weston's desktop shell: its panel's height along the top edge, and the
# shadow its window manager's frame windows hold around the frame.
WESTON_PANEL = 32
WESTON_SHADOW = 32


def sway_frame(desktop, wid):
    """The rectangle sway gives the X window with its border and title bar, from its own tree."""
    socks = glob.glob(os.path.join(desktop.sway_env["XDG_RUNTIME_DIR"], "sway-ipc.*.sock"))
    if not socks:
        return None
    r = subprocess.run(["setpriv", "--reuid=%d" % desktop.sway_uid, "--regid=%d" % desktop.sway_uid, "--clear-groups",
                        "--", "swaymsg", "-s", socks[0], "-t", "get_tree", "-r"], env=desktop.sway_env,
                       capture_output=True, text=True, timeout=20)
    try:
        todo = [json.loads(r.stdout)]
    except ValueError:
        return None
    while todo:
        node = todo.pop()
        if node.get("window") == int(wid, 16):
            # The title bar lies above the rectangle, which holds the window and its border.
            rect, title = node["rect"], node.get("deco_rect", {}).get("height", 0)
            return {"rect": [rect["x"], rect["y"] - title, rect["width"], rect["height"] + title],
                    "floating": node.get("type") == "floating_con"}
        todo += node.get("nodes", []) + node.get("floating_nodes", [])
    return None


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def gallery_geometry(desktop):
    """The gallery's window, frame, output and work area as X and the compositor tell them, or None."""
    env = desktop.x_env
    window = gallery_window(env)
    if not window:
        return None
    r = subprocess.run(["xwininfo", "-root"], env=env, capture_output=True, text=True, timeout=20).stdout
    fields = dict((k.strip(), v.strip()) for k, v in (row.split(":", 1) for row in r.splitlines() if ":" in row))
    output = [0, 0, int(fields.get("Width", 0)), int(fields.get("Height", 0))]
    seen = {"window": window["rect"], "output": output}
    holder = root_child_of(env, window["id"])
    if holder != window["id"]:
        f = x_info(env, holder)
        seen["x_frame_window"] = [int(f.get("Absolute upper-left X", 0)), int(f.get("Absolute upper-left Y", 0)),
                                  int(f.get("Width", 0)), int(f.get("Height", 0))]
    # left, right, top, bottom
    extents = x_cardinals(env, window["id"], "_NET_FRAME_EXTENTS")
    seen["frame_extents"] = extents
    x, y, w, h = window["rect"]
    if desktop.name == "weston" and "x_frame_window" in seen:
        # weston tells no extents; its frame window holds a shadow around the frame.
        fx, fy, fw, fh = seen["x_frame_window"]
        seen["frame"] = [fx + WESTON_SHADOW, fy + WESTON_SHADOW, fw - 2 * WESTON_SHADOW, fh - 2 * WESTON_SHADOW]
    elif desktop.name == "sway":
        frame = sway_frame(desktop, window["id"])
        seen["frame"] = frame["rect"] if frame else None
        seen["floating"] = frame["floating"] if frame else None
    elif extents and len(extents) == 4:
        l, rt, t, b = extents
        seen["frame"] = [x - l, y - t, w + l + rt, h + t + b]
    else:
        seen["frame"] = None
    workarea = x_cardinals(env, "-root", "_NET_WORKAREA")
    seen["work_area"] = workarea[:4] if workarea and len(workarea) >= 4 else None
    bounds = seen["work_area"] or output
    if desktop.name == "weston" and desktop.gallery:
        # Its panel, which it tells X nothing of.
        bounds = [0, WESTON_PANEL, output[2], output[3] - WESTON_PANEL]
        seen["panel_area"] = bounds
    seen["fits"] = inside(window["rect"], bounds) and (seen["frame"] is None or inside(seen["frame"], bounds))
    return seen


def look_at_gallery(desktop, program, settle):
    """A first start's gallery: where it and its frame lie once they stop moving."""
    home = os.path.join(desktop.work, "zorvane-home")
    os.makedirs(home)
    env = desktop.app_env(home)
    # Away from where the gallery opens, as a hand resting elsewhere.
    desktop.move(c.WIDTH - 20, c.HEIGHT - 20)
    desktop.procs.start("zorvane", program, env)
    if not wait_until(lambda: gallery_window(desktop.x_env), 60, 0.25):
        return {"error": "the gallery window did not open"}
    # Placed twice (before it shows and once framed) and perhaps moved by the
    # window manager after: the geometry once it has held still a while.
    history, last, still_since = [], None, time.monotonic()
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        now = gallery_geometry(desktop)
        key = now and (now["window"], now["frame"])
        if key != last:
            history.append(now)
            last, still_since = key, time.monotonic()
        elif time.monotonic() - still_since >= max(settle, 2.0):
            break
        time.sleep(0.1)
    if not last:
        return {"error": "the gallery window closed"}
    seen = {"gallery": history[-1], "gallery_moves": [[h["window"], h["frame"]] for h in history if h]}
    seen["gallery_fits"] = history[-1]["fits"]
    with open(os.path.join(desktop.logs, "x-windows.txt"), "w") as f:
        f.write(subprocess.run(["xwininfo", "-root", "-tree"], env=desktop.x_env, capture_output=True, text=True,
                               timeout=20).stdout)
        wid = gallery_window(desktop.x_env)
        if wid:
            f.write(subprocess.run(["xprop", "-id", wid["id"]], env=desktop.x_env, capture_output=True, text=True,
                                   timeout=20).stdout)
    desktop.picture("gallery")
    # The tour skipped as a hand would: a click on a blank part of it for the
    # keyboard (whose first key, a Shift, makes the compositor's keyboard
    # appear), then Escape. The gallery itself shows.
    x, y, w, h = history[-1]["window"]
    desktop.move(x + 30, y + h * 3 // 4)
    time.sleep(0.3)
    desktop.pointer.click()
    desktop.pointer.key(0xffe1)
    time.sleep(0.5)
    desktop.pointer.key(0xff1b)
    time.sleep(1.5)
    desktop.picture("gallery-after-tour")
    after = gallery_geometry(desktop)
    seen["gallery_fits_after_tour"] = bool(after and after["fits"])
    return seen
