#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed program
# through its desktop entry, as an application launcher does; then quits it.
#   launch-through-entry.sh BUILD_DIR PREFIX
set -euo pipefail
# A session bus of its own, as a desktop session has, which ends with the test.
if [ "${ZORVANE_TEST_BUS:-}" != 1 ]; then
  export ZORVANE_TEST_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry=$prefix/share/applications/zorvane.desktop
program=$(readlink -f "$prefix/bin/zorvane")

pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
}
trap cleanup EXIT

# The launcher's own check comes first: it refuses an entry whose Exec names
# a program that is not there ("Unable to load application information").
gio launch "$entry"

# The process the entry started runs the installed executable.
for _ in $(seq 600); do
  for exe in /proc/[0-9]*/exe; do
    if [ "$(readlink "$exe" 2>/dev/null)" = "$program" ]; then
      pid=${exe#/proc/}
      pid=${pid%/exe}
      break 2
    fi
  done
  sleep 0.1
done
if [ -z "$pid" ]; then
  echo "FAIL: no process runs $program after gio launch" >&2
  exit 1
fi

# It got far enough to take the single-instance lock of this test's home.
lock=$XDG_DATA_HOME/Zorvane/instance.lock
for _ in $(seq 600); do
  [ -e "$lock" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: $program exited early" >&2; pid=""; exit 1; }
  sleep 0.1
done
[ -e "$lock" ] || { echo "FAIL: $program took no instance lock" >&2; exit 1; }

kill -TERM "$pid"
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || { pid=""; break; }
  sleep 0.1
done
[ -z "$pid" ] || { echo "FAIL: $program did not quit on SIGTERM" >&2; exit 1; }
echo "started $program through $entry"
