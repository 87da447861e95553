#!/usr/bin/env bash
# The dialog read by a screen reader: under Xvfb, with a private session bus and the
# accessibility bus (at-spi2-core) of its own, the host runs with --window from a ticket with
# accounting off, and a pyatspi client (window-a11y.py) walks its tree, enables accounting
# through the popup's menu item, presses Print, types both codes into the prompt's masked fields
# through the editable-text interface and presses OK. The saved ticket must hold the codes (they
# were really typed), the host's output must not.
#
# usage: window-a11y.sh PDE_HOST PYTHON WORK_DIR
# Exit 77 (skipped) when the accessibility bus cannot be started here.
set -euo pipefail
host=$1
python=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

# shellcheck source=desktop.sh
. "$(dirname "$0")/desktop.sh"

bus_pid=""
launcher_pid=""
stop_buses() {
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
  [ -n "$launcher_pid" ] && wait "$launcher_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  cleanup
}
trap stop_buses EXIT

[ -n "$python" ] && "$python" -c 'import pyatspi' 2>/dev/null || { echo "no python3 with pyatspi" >&2; exit 77; }
command -v dbus-daemon >/dev/null || { echo "no dbus-daemon" >&2; exit 77; }
start_xvfb "$work"

# A session bus of the test's own, then the accessibility bus that the bridge asks it for.
bus_lines=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || true
address=$(sed -n 1p <<<"$bus_lines")
bus_pid=$(sed -n 2p <<<"$bus_lines")
[ -n "$address" ] && [ -n "$bus_pid" ] || { echo "no session bus" >&2; exit 77; }
export DBUS_SESSION_BUS_ADDRESS=$address
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || { echo "no at-spi-bus-launcher" >&2; exit 77; }
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
launcher_pid=$!
bus_up() { dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress; }
wait_for 10 bus_up || { echo "the accessibility bus did not start" >&2; exit 77; }

user_code=U7x2Q
account_code=A9k4Z3
ticket_out="$work/ticket.xml"
host_out="$work/host.out"
host_err="$work/host.err"
"$host" --ticket "$(dirname "$0")/../../examples/tickets/accounting-off.xml" --save-ticket "$ticket_out" --window \
  >"$host_out" 2>"$host_err" &
host_pid=$!

A11Y_USER_CODE=$user_code A11Y_ACCOUNT_CODE=$account_code timeout 60 "$python" "$(dirname "$0")/window-a11y.py" || fail "the reader's checks failed"
host_ends 0
grep -q "print: ticket saved" "$host_out" || fail "the job was not printed"
for code in "$user_code" "$account_code"; do
  grep -q "$code" "$ticket_out" || fail "the saved ticket lacks a code typed through the bridge"
  if grep -q "$code" "$host_out" "$host_err" "$work/launcher.log"; then fail "a code reached the output"; fi
done
echo "ok"
