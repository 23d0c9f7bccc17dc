"""Each compositor started headless with XWayland, nested in mutter for its pointer and pictures."""

import base64
import glob
import json
import os
import shutil
import subprocess
import time

import common as c
from common import wait_until
from pointer import MutterPointer
from processes import Processes, xwayland_of

# --- one compositor ---------------------------------------------------------

PROFILE = ('{"themeID": %(base)d, "enabled": true, "scale": 1, "reach": 1, "intensity": 0.7, "motion": true, '
           '"accent": 0, "autoAdapt": false, "virtualDurev": true, "compositionBaseThemeID": %(base)d, '
           '"compositionLayerThemeIDs": [%(layers)s]}')


# One dock page holding the file shelf alone, shown when the dock opens.
SHELF_PAGE = [{"id": "6D1D7A3E-52B4-4C61-9C0A-7F3E1B2A9D10", "title": "Files", "icon": "tray",
               "width": "standard",
               "widgets": [{"id": "0F4B8E21-3C7D-4A59-8E16-2D9B5C4A7E83", "kind": "shelf", "size": "full"}]}]


def write_settings(home, lamp=False, design=None, shelf=False):
    """A silhouette with the memory ring (or the lamp), or one design alone, on whatever XWayland names its
    output; the dock as by default, or showing the shelf alone."""
    if design is not None:
        profile = PROFILE % {"base": design, "layers": str(design)}
    else:
        profile = PROFILE % {"base": 5, "layers": "5, %d" % (62 if lamp else 66)}
    profiles = "{" + ", ".join('"%s": %s' % (n, profile) for n in ("XWAYLAND0", "XWAYLAND1", "XWAYLAND2", "screen",
                                                                   "display-1")) + "}"
    folder = os.path.join(home, "config", "Zorvane")
    os.makedirs(folder, exist_ok=True)
    values = {"formatVersion": 1, "values": {
            "onboarding.v1.completed": {"type": "bool", "value": True},
            "loginPrompt.seen": {"type": "bool", "value": True},
            "profiles.v1": {"type": "data", "value": base64.b64encode(profiles.encode()).decode()},
        }}
    if shelf:
        values["values"].update({
            "utility.layout.v1": {"type": "data", "value": base64.b64encode(json.dumps(SHELF_PAGE).encode()).decode()},
            "utility.layout.selectedPage.v1": {"type": "string", "value": SHELF_PAGE[0]["id"]},
            "utility.layout.groupedStarterPages.v1": {"type": "bool", "value": True},
            "utility.layout.powerPanelRestored.v1": {"type": "bool", "value": True},
        })
    with open(os.path.join(folder, "defaults.json"), "w") as f:
        json.dump(values, f)


def shelf_holds(home, name):
    """Whether the shelf's stored entries name the file (one from a temporary
    folder is kept as a copy whose name ends with its own)."""
    try:
        with open(os.path.join(home, "config", "Zorvane", "defaults.json")) as f:
            stored = json.load(f)["values"]["utility.shelf.v1"]["value"]
        return name in base64.b64decode(stored).decode(errors="replace")
    except (OSError, ValueError, KeyError, TypeError):
        return False


class Desktop:
    """One compositor with XWayland, a pointer, pictures and a wev window."""

    def __init__(self, name, work, out):
        self.name, self.work, self.out = name, work, out
        self.logs = os.path.join(out, name + "-logs")
        os.makedirs(self.logs, exist_ok=True)
        self.procs = Processes(self.logs)
        self.runtime = os.path.join(work, "run")
        self.home = os.path.join(work, "home")
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.home)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"), "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_STATE_HOME": os.path.join(self.home, "state"), "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "LANG": "C.UTF-8",
        }
        self.x_env = None
        self.wayland_env = None
        self.pointer = None
        self.wev_log = os.path.join(self.logs, "wev.log")
        # Where this compositor's output lies in the pointer's and pictures' coordinates.
        self.offset = (0, 0)
        # Set for --gallery: the desktop as its users have it, panels and all.
        self.gallery = False

    # Each returns None when it runs, else why it does not.
    def start_bus(self):
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        self.procs.start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address],
                         self.env)
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, "bus")), 20):
            return "the session bus did not start"
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return None

    def start_mutter(self):
        problem = self.start_bus()
        if problem:
            return problem
        self.procs.start("pipewire", ["pipewire"], self.env)
        # wireplumber gives up at once when pipewire is not listening yet
        # (a busy machine): the screen cast then gives no pictures.
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), 60):
            return "pipewire did not start"
        self.procs.start("wireplumber", ["wireplumber"], self.env)
        self.mutter = self.procs.start("mutter", ["mutter", "--headless", "--wayland", "--wayland-display",
                                                  "zorvane-wl-mutter", "--virtual-monitor",
                                                  "%dx%d" % (c.WIDTH, c.HEIGHT)],
                                      dict(self.env, WAYLAND_DEBUG="server") if c.TRACE and self.name == "mutter" else self.env)
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, "zorvane-wl-mutter")), 60):
            return "mutter did not open its Wayland socket"
        self.mutter_wayland = dict(self.env, WAYLAND_DISPLAY="zorvane-wl-mutter")
        try:
            self.pointer = MutterPointer(self.env["DBUS_SESSION_BUS_ADDRESS"])
        except Exception as e:  # noqa: BLE001 - any failure here means no pointer
            return "no remote-desktop pointer from mutter: %s" % e
        return None

    def use_mutter(self):
        problem = self.start_mutter()
        if problem:
            return problem
        x = xwayland_of(self.mutter.pid)
        if not x:
            return "mutter started no Xwayland"
        self.set_x(*x)
        self.wayland_env = self.mutter_wayland
        return None

    def use_kwin(self):
        problem = self.start_mutter()
        if problem:
            return problem
        # The installed binary carries a file capability that forbids exec here; a plain copy runs.
        kwin = os.path.join(self.work, "kwin_wayland")
        shutil.copy("/usr/bin/kwin_wayland", kwin)
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as f:
            # Native windows cover the output, so one lies under the top centre;
            # the gallery is placed as KWin places windows by default.
            f.write("%s[Compositing]\nBackend=QPainter\n" % ("" if self.gallery else "[Windows]\nPlacement=Maximizing\n"))
        env = dict(self.mutter_wayland, KWIN_COMPOSE="Q", QT_QPA_PLATFORM="wayland")
        if c.TRACE:
            env["WAYLAND_DEBUG"] = "server"
        self.kwin = self.procs.start("kwin", [kwin, "--socket", "zorvane-wl-kwin", "--xwayland", "--width",
                                              str(c.WIDTH), "--height", str(c.HEIGHT)], env)
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, "zorvane-wl-kwin")), 60):
            return "kwin_wayland did not open its Wayland socket (see %s)" % os.path.join(self.logs, "kwin.log")
        x = xwayland_of(self.kwin.pid)
        if not x:
            return "kwin_wayland started no Xwayland"
        self.set_x(*x)
        self.wayland_env = dict(self.env, WAYLAND_DISPLAY="zorvane-wl-kwin")
        return None

    def use_sway(self):
        problem = self.start_mutter()
        if problem:
            return problem
        # sway refuses root: it runs as nobody, with a runtime folder of its own, reaching mutter's socket.
        uid = 65534
        os.chmod(self.runtime, 0o711)
        os.chmod(os.path.join(self.runtime, "zorvane-wl-mutter"), 0o777)
        os.chmod(self.work, 0o755)
        runtime = os.path.join(self.work, "sway-run")
        home = os.path.join(self.work, "sway-home")
        for d in (runtime, home):
            os.makedirs(d, mode=0o700)
            os.chown(d, uid, uid)
        config = os.path.join(self.work, "sway.config")
        with open(config, "w") as f:
            f.write("output * resolution %dx%d position 0 0\nxwayland force\n"
                    "for_window [app_id=\"wev\"] border none\n" % (c.WIDTH, c.HEIGHT))
        env = dict(self.env, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   WLR_BACKENDS="wayland", WLR_RENDERER="pixman", WLR_WL_OUTPUTS="1", WLR_NO_HARDWARE_CURSORS="1",
                   WAYLAND_DISPLAY=os.path.join(self.runtime, "zorvane-wl-mutter"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if c.TRACE:
            env["WAYLAND_DEBUG"] = "server"
        self.sway = self.procs.start("sway", ["sway", "-c", config], env, user=uid)
        self.sway_env, self.sway_uid = env, uid
        wayland = wait_until(lambda: [s for s in glob.glob(os.path.join(runtime, "wayland-*"))
                                      if not s.endswith(".lock")], 60)
        if not wayland:
            return "sway did not start (see %s)" % os.path.join(self.logs, "sway.log")
        # The nested output gets the pointer before any X client maps.
        self.pointer.move(c.WIDTH // 3, c.HEIGHT // 3)
        self.pointer.move(c.WIDTH // 3 + 1, c.HEIGHT // 3 + 1)
        x = xwayland_of(self.sway.pid, user=uid)
        if not x:
            return "sway started no Xwayland"
        # Its Xwayland lets in only its own user; the overlay and the checks run as root.
        subprocess.run(["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--", "xhost",
                        "+si:localuser:root"], env=dict(env, DISPLAY=x[0]), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=20)
        self.set_x(*x)
        self.wayland_env = dict(self.env, WAYLAND_DISPLAY=wayland[0])
        return None

    def use_weston(self):
        problem = self.start_mutter()
        if problem:
            return problem
        config = os.path.join(self.work, "weston.ini")
        with open(config, "w") as f:
            # No panel of its own along the top edge, where the overlay lies,
            # unless the gallery alone is looked at: then its panel as by default.
            f.write("[core]\nxwayland=true\n[shell]\npanel-position=%s\n" % ("top" if self.gallery else "none"))
        log_path = os.path.join(self.logs, "weston.log")
        # Full screen in mutter, so its output lies where mutter's does.
        self.weston = self.procs.start("weston", ["weston", "--backend=wayland-backend.so", "--fullscreen", "--xwayland",
                                                  "--socket=zorvane-wl-weston", "--config=" + config],
                                      dict(self.mutter_wayland, WAYLAND_DEBUG="server") if c.TRACE else self.mutter_wayland)
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, "zorvane-wl-weston")), 60):
            return "weston did not open its Wayland socket (see %s)" % log_path

        def display():
            try:
                text = open(log_path, errors="replace").read()
            except OSError:
                return None
            marker = "xserver listening on display "
            at = text.find(marker)
            return text[at + len(marker):].split()[0] if at >= 0 else None

        name = wait_until(display, 60)
        if not name:
            return "weston started no XWayland (see %s)" % log_path
        self.set_x(name, None)
        # weston starts Xwayland when the first X client connects.
        subprocess.run(["xwininfo", "-root"], env=self.x_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        if not xwayland_of(self.weston.pid):
            return "weston started no Xwayland (see %s)" % log_path
        self.wayland_env = dict(self.env, WAYLAND_DISPLAY="zorvane-wl-weston")
        return None

    def set_x(self, display, auth):
        self.x_env = dict(self.env, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        self.x_env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if auth:
            self.x_env["XAUTHORITY"] = auth

    def app_env(self, home):
        """Zorvane's environment: a home of its own, on XWayland as in a Wayland session (the compositor's socket named)."""
        env = dict(self.x_env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_SESSION_TYPE="wayland",
                   WAYLAND_DISPLAY=os.path.join(self.runtime, self.wayland_env["WAYLAND_DISPLAY"]))
        if os.environ.get("QT_LOGGING_RULES"):
            env["QT_LOGGING_RULES"] = os.environ["QT_LOGGING_RULES"]
        return env

    def picture(self, label):
        return self.pointer.picture(self.mutter_wayland, os.path.join(self.out, "%s-%s.png" % (self.name, label)))

    def start_wev(self):
        out = open(self.wev_log, "wb")
        self.procs.start("wev", ["stdbuf", "-oL", "wev", "-F", "wl_pointer:motion", "-F", "wl_pointer:frame", "-F", "wl_pointer:axis"],
                         self.wayland_env, stdout=out)

    def wev_text(self):
        try:
            return open(self.wev_log, errors="replace").read()
        except OSError:
            return ""

    def wev_counts(self):
        text = self.wev_text()
        return text.count("wl_pointer] enter"), text.count("wl_pointer] button")

    def wev_keys(self):
        """The keys wev's window got pressed, as their symbols, and how often it lost the keyboard."""
        # wev binds a keyboard object for every change of the seat's
        # capabilities and logs each event once per object: the serial tells them apart.
        keys, leaves, seen, pressed = [], set(), set(), False
        for line in self.wev_text().splitlines():
            serial = line.split("serial: ", 1)[1].split(";")[0] if "serial: " in line else None
            if "wl_keyboard] key:" in line:
                pressed = "(pressed)" in line and serial not in seen
                seen.add(serial)
            elif pressed and line.strip().startswith("sym:"):
                keys.append(line.split()[1])
                pressed = False
            elif "wl_keyboard] leave" in line:
                leaves.add(serial or len(leaves))
        return "".join(k if len(k) == 1 else "<%s>" % k for k in keys), len(leaves)

    def move(self, x, y):
        self.pointer.move(x + self.offset[0], y + self.offset[1])

    def glide(self, start, end, step=16, pause=0.008):
        """Moves as a hand moves a mouse: a motion event every few pixels, about 125 a second."""
        (x0, y0), (x1, y1) = start, end
        count = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) // step))
        for i in range(1, count + 1):
            self.move(x0 + (x1 - x0) * i // count, y0 + (y1 - y0) * i // count)
            time.sleep(pause)
