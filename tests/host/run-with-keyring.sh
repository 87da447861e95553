#!/bin/sh
# Runs the command on a private session bus with a gnome-keyring of its own in a scratch home,
# so that no test reaches the user's bus or keyring. The login keyring is made and unlocked;
# with --locked first it is made in an earlier session and left locked, with no display on which
# it could ask to be unlocked. The command sees PDE_TEST_PRIVATE_KEYRING=unlocked or locked.
# Exit 77 (skipped) when gnome-keyring-daemon or dbus-run-session is missing.
state=unlocked
if [ "$1" = --locked ]; then
  state=locked
  shift
fi
command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "gnome-keyring-daemon is missing" >&2; exit 77; }
command -v dbus-run-session >/dev/null 2>&1 || { echo "dbus-run-session is missing" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pde-keyring-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
unset DISPLAY WAYLAND_DISPLAY
# Each daemon ends with the bus that dbus-run-session ends after its command.
if [ "$state" = locked ]; then
  # In a runtime folder of its own: the next daemon would otherwise find this one, which may
  # outlive its bus for a while, and hand its work over to it.
  # The daemon writes the new keyring on its own time: the session waits for the file (at most
  # 10 s) before it ends.
  mkdir -m 700 "$work/run-first"
  XDG_RUNTIME_DIR="$work/run-first" dbus-run-session -- sh -c '
    printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 77
    tries=0
    while [ ! -s "$XDG_DATA_HOME/keyrings/login.keyring" ] && [ $tries -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done' || exit 77
  [ -f "$XDG_DATA_HOME/keyrings/login.keyring" ] || { echo "gnome-keyring made no login keyring" >&2; exit 1; }
  start='gnome-keyring-daemon --start --components=secrets >/dev/null'
else
  start='printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null'
fi
PDE_TEST_PRIVATE_KEYRING=$state dbus-run-session -- sh -c "$start"' || exit 77
  exec "$@"' sh "$@"
