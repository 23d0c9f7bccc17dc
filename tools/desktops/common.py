"""What every part of the desktops harness shares: the output's size, the packages, waiting."""

import os
import subprocess
import sys
import time

WIDTH, HEIGHT = 1512, 982
CENTRE_X = WIDTH // 2
PANEL_NAMES = ("Zorvane overlay", "shape probe")
# --trace: the panels' pointer events logged around the one-jump leave.
TRACE = False

PACKAGES = {
    "mutter": ["mutter", "xwayland", "pipewire", "wireplumber", "gstreamer1.0-pipewire",
               "gstreamer1.0-tools", "gstreamer1.0-plugins-base", "python3-gi", "gir1.2-gtk-4.0", "dbus", "wev",
               "x11-utils"],
    "kwin": ["kwin-wayland", "kwin-style-breeze"],
    "sway": ["sway", "x11-xserver-utils"],
    "weston": ["weston"],
}
# kwin, sway and weston run inside mutter, for its pointer, keyboard and pictures.
NEEDS = {"mutter": ["mutter"], "kwin": ["mutter", "kwin"], "sway": ["mutter", "sway"], "weston": ["mutter", "weston"]}


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def installed(package):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return r.returncode == 0 and "install ok installed" in r.stdout


def ensure_packages(compositors, install=True):
    wanted = []
    for c in compositors:
        for group in NEEDS[c]:
            wanted += [p for p in PACKAGES[group] if p not in wanted]
    missing = [p for p in wanted if not installed(p)]
    if not missing:
        return []
    if os.getuid() != 0 or not install:
        return missing
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    r = subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        subprocess.run(["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [p for p in missing if not installed(p)]


def wait_until(condition, timeout=30.0, step=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return value
        time.sleep(step)
