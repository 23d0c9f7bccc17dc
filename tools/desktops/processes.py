"""The processes a desktop runs, and finding the XWayland a compositor started."""

import glob
import os
import signal
import subprocess

from common import wait_until

# --- processes --------------------------------------------------------------

class Processes:
    def __init__(self, logs):
        self.logs = logs
        self.started = []

    def start(self, name, argv, env, user=None, stdout=None):
        out = stdout or open(os.path.join(self.logs, name + ".log"), "wb")
        if user is not None:
            argv = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups", "--"] + argv
        p = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        self.started.append((name, p))
        return p

    def stop(self, p):
        for signum, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            if p.poll() is not None:
                break
            try:
                os.killpg(p.pid, signum)
            except ProcessLookupError:
                break
            try:
                p.wait(wait)
            except subprocess.TimeoutExpired:
                pass
        # Helpers left behind in the group (Xwayland, sh -c children).
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    def stop_all(self):
        for _, p in reversed(self.started):
            self.stop(p)
        self.started = []


def descendants(pid):
    children = {}
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.split("/")[2]))
        except (OSError, IndexError, ValueError):
            pass
    out, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            out.append(child)
            todo.append(child)
    return out


def xwayland_of(compositor_pid, timeout=60, user=None):
    """The display and auth file of the Xwayland a compositor started. A
    compositor that double-forks it (sway's wlroots) leaves it to init, not
    among its descendants: with user given, any Xwayland of that user counts."""

    def owned_by_user():
        for status in glob.glob("/proc/[0-9]*/status"):
            try:
                with open(status) as f:
                    uid = next(line.split()[1] for line in f if line.startswith("Uid:"))
            except (OSError, StopIteration, IndexError):
                continue
            if int(uid) == user:
                yield int(status.split("/")[2])

    def find():
        candidates = descendants(compositor_pid) + (list(owned_by_user()) if user is not None else [])
        for pid in candidates:
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    argv = [a.decode() for a in f.read().split(b"\0") if a]
            except OSError:
                continue
            if not argv or os.path.basename(argv[0]) != "Xwayland":
                continue
            display = next((a for a in argv if a.startswith(":")), None)
            auth = argv[argv.index("-auth") + 1] if "-auth" in argv else None
            if display and os.path.exists("/tmp/.X11-unix/X" + display[1:]):
                return display, auth
        return None

    return wait_until(find, timeout)
