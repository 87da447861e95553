#!/bin/sh
# Runs the command on a private session bus with a gnome-keyring of its own, its login keyring
# made and unlocked in a scratch home, so that no test reaches the user's bus or keyring.
# Exit 77 (skipped) when gnome-keyring-daemon or dbus-run-session is missing.
command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "gnome-keyring-daemon is missing" >&2; exit 77; }
command -v dbus-run-session >/dev/null 2>&1 || { echo "dbus-run-session is missing" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pde-keyring-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
unset DISPLAY WAYLAND_DISPLAY
# The daemon ends with the bus that dbus-run-session ends after the command.
dbus-run-session -- sh -c '
  printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 77
  PDE_TEST_PRIVATE_KEYRING=1 "$@"' sh "$@"
