#!/usr/bin/env bash
# The dialog in a desktop window under Xvfb, driven by xdotool as a user would: the pane popup
# opens its menu and takes "Accounting", the accounting popup takes "Accounting Enabled", Print
# brings up the prompt, both codes are typed into its masked fields and Return presses OK. The
# saved ticket holds the codes; the window's pixels of the filled-in prompt are exactly those of a
# scripted render of the same prompt holding other codes of the same lengths, so the window shows
# bullets and nothing of what was typed.
#
# usage: window-prompt.sh PDE_HOST WORK_DIR
# Every wait is bounded; Xvfb and the host are stopped however the test ends.
set -euo pipefail
host=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

xvfb_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$host_pid" ] && wait "$host_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/host.err" ] && sed 's/^/host: /' "$work/host.err" >&2
  exit 1
}

# Polls COMMAND every 0.1 s for at most SECONDS.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# A display nobody uses: no lock file and no socket.
display=""
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || fail "no free X display"
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 10 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"
export DISPLAY=":$display"
export SDL_VIDEODRIVER=x11

layout="$work/layout"
PDE_WINDOW_LAYOUT="$layout" PDE_WINDOW_SNAPSHOT="$work/snapshot.png" \
  "$host" --window --save-ticket "$work/ticket.xml" >"$work/host.out" 2>"$work/host.err" &
host_pid=$!

# The centre of a line's rectangle: "control ID KIND X Y W H" or "menu N X Y W H TEXT".
centre_of_control() { awk -v id="$1" '$1 == "control" && $2 == id { print $4 + int($6 / 2), $5 + int($7 / 2) }' "$layout"; }
centre_of_item() { awk -v text="$1" '$1 == "menu" { t = $7; for (i = 8; i <= NF; i++) t = t " " $i; if (t == text) print $3 + int($5 / 2), $4 + int($6 / 2) }' "$layout"; }
has_control() { grep -q "^control $1 " "$layout"; }
has_item() { [ -n "$(centre_of_item "$1")" ]; }
front_is() { grep -q "^window .* $1\$" "$layout"; }

wait_for 10 front_is Print || fail "the dialog window did not come up"
wid=""
find_window() { wid=$(xdotool search --name '^Print$' 2>/dev/null | head -1); [ -n "$wid" ]; }
wait_for 10 find_window || fail "no X window named Print"
click_at() { xdotool mousemove --window "$wid" $1 $2 click 1; }

click_at $(centre_of_control pdlg:2)
wait_for 5 has_item Accounting || fail "the pane popup opened no menu"
click_at $(centre_of_item Accounting)
wait_for 5 has_control SRVa:101 || fail "the Accounting pane did not open"
click_at $(centre_of_control SRVa:101)
wait_for 5 has_item "Accounting Enabled" || fail "the accounting popup opened no menu"
# One xdotool run sends its events in order on one connection: the choice, then Print.
xdotool mousemove --window "$wid" $(centre_of_item "Accounting Enabled") click 1 \
  mousemove --window "$wid" $(centre_of_control pdlg:4) click 1
wait_for 5 front_is Accounting || fail "Print brought up no prompt"
grep -q "^control SRVa:501 password " "$layout" || fail "the User ID field is not masked"
grep -q "^control SRVa:503 password " "$layout" || fail "the Account ID field is not masked"

# xdotool's type takes the rest of its command line as text, so each step is its own run and
# the next waits until the layout shows the focus and the bytes the field holds.
focus_is() { grep -q "^focus $1 $2\$" "$layout"; }
xdotool windowfocus "$wid" mousemove --window "$wid" $(centre_of_control SRVa:501) click 1
wait_for 5 focus_is SRVa:501 0 || fail "the User ID field took no focus"
xdotool type --delay 80 'U-42é'
wait_for 15 focus_is SRVa:501 6 || fail "the User ID did not arrive whole"
xdotool mousemove --window "$wid" $(centre_of_control SRVa:503) click 1
wait_for 5 focus_is SRVa:503 0 || fail "the Account ID field took no focus"
xdotool type --delay 80 'AC77'
wait_for 15 focus_is SRVa:503 4 || fail "the Account ID did not arrive whole"
xdotool key F12
wait_for 10 test -s "$work/snapshot.png" || fail "no snapshot of the prompt"
xdotool key Return

tries=100
while kill -0 "$host_pid" 2>/dev/null; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || fail "the host did not end after OK"
  sleep 0.1
done
status=0
wait "$host_pid" || status=$?
host_pid=""
[ "$status" -eq 0 ] || fail "the host ended with status $status"
grep -qx "print: ticket saved" "$work/host.out" || fail "the print did not go on"
grep -q "<string>U-42é</string>" "$work/ticket.xml" || fail "the ticket lacks the User ID"
grep -q "<string>AC77</string>" "$work/ticket.xml" || fail "the ticket lacks the Account ID"
if grep -q -e "U-42" -e "AC77" "$work/host.out" "$work/host.err"; then fail "a code reached the output"; fi

# The same prompt scripted, with other codes of the same lengths, rendered whole.
cat >"$work/other.script" <<'SCRIPT'
pane Accounting
choose SRVa:101 Accounting Enabled
print
focus SRVa:501
type XYZWQ
focus SRVa:503
type 9999
render prompt
click SRVa:2
SCRIPT
"$host" --script "$work/other.script" --render "$work/render" >"$work/other.out" 2>&1 || true
[ -f "$work/render/prompt.png" ] || fail "the scripted prompt was not rendered"
cmp -s "$work/snapshot.png" "$work/render/prompt.png" ||
  fail "the window's prompt differs from a render with other codes (codes visible, or a stale repaint)"
echo "PASS"
