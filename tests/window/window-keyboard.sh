#!/usr/bin/env bash
# A whole job in the desktop window under Xvfb with xdotool's keys alone: Tab twice to the
# Accounting popup, Space opens its menu, Down and Return choose "Accounting Enabled", Shift+Tab
# twice goes round to Print, Space brings up the prompt, the codes are typed with Tab between
# the prompt's fields, and Return presses OK. The focus rings on the popup and on Print, read
# back from the X server (xwd), must be exactly those of a scripted render of the same keys.
#
# usage: window-keyboard.sh PDE_HOST SCREEN_REGION WORK_DIR
# Every wait is bounded; Xvfb and the host are stopped however the test ends. What the screen
# showed at each check is left in WORK_DIR/screen-NAME.png, the references in WORK_DIR/refs/.
set -euo pipefail
host=$1
region=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

# shellcheck source=desktop.sh
. "$(dirname "$0")/desktop.sh"

refs="$work/refs"
cat >"$work/keys.script" <<'SCRIPT'
key tab
key tab
render ring-on-popup
key space
key down
key return
render enabled
key shift-tab
key shift-tab
render ring-on-print
cancel
SCRIPT
# Cancel ends the run with its own exit status: only the pictures count.
"$host" --script "$work/keys.script" --render "$refs" >"$work/keys.out" 2>&1 || true
for name in ring-on-popup enabled ring-on-print; do
  [ -f "$refs/$name.png" ] || fail "the scripted render $name.png was not made"
done

start_xvfb "$work"
layout="$work/layout"
host_out="$work/host.out"
host_err="$work/host.err"
PDE_WINDOW_LAYOUT="$layout" "$host" --window --save-ticket "$work/ticket.xml" >"$host_out" 2>"$host_err" &
host_pid=$!
wid=""
find_window() { wid=$(xdotool search --name '^Print$' 2>/dev/null | head -1); [ -n "$wid" ]; }
wait_for 10 find_window || fail "no X window named Print"
wait_for 10 test -s "$layout" || fail "the host wrote no layout"

# The layout names the focused control and the bytes it holds; "menu" lines while a menu is open.
focus_is() { grep -q "^focus $1 $2\$" "$layout"; }
front_is() { grep -q "^window .* $1\$" "$layout"; }
menu_open() { grep -q "^menu " "$layout"; }
press_key() { xdotool windowfocus "$wid" key "$1"; }

press_key Tab
wait_for 5 focus_is pdlg:2 0 || fail "Tab did not focus the dialog's pane popup"
press_key Tab
wait_for 5 focus_is SRVa:101 0 || fail "Tab did not focus the Accounting popup"
screen_is ring-on-popup
press_key space
wait_for 5 menu_open || fail "Space opened no menu"
press_key Down
press_key Return
wait_for 5 sh -c "grep -q '^control SRVa:110 ' '$layout' && ! grep -q '^menu ' '$layout'" ||
  fail "Down and Return did not choose Accounting Enabled"
screen_is enabled
press_key shift+Tab
wait_for 5 focus_is pdlg:2 0 || fail "Shift+Tab did not go back to the pane popup"
press_key shift+Tab
wait_for 5 focus_is pdlg:4 0 || fail "Shift+Tab did not go round to Print"
screen_is ring-on-print
press_key space
wait_for 5 front_is Accounting || fail "Space on Print brought up no prompt"
# The prompt is a desktop window of its own: the keys go there from now on.
prompt_window() { wid=$(xdotool search --onlyvisible --name "^Accounting$" 2>/dev/null | head -1); [ -n "$wid" ]; }
wait_for 5 prompt_window || fail "the prompt has no X window of its own"
wait_for 5 focus_is SRVa:501 0 || fail "the prompt's User ID has no focus"
xdotool type --delay 80 'KB-1'
wait_for 15 focus_is SRVa:501 4 || fail "the User ID did not arrive whole"
press_key Tab
wait_for 5 focus_is SRVa:503 0 || fail "Tab did not move to the Account ID"
xdotool type --delay 80 'KB-22'
wait_for 15 focus_is SRVa:503 5 || fail "the Account ID did not arrive whole"
press_key Return

host_ends
grep -qx "print: ticket saved" "$host_out" || fail "the print did not go on"
grep -q "<string>KB-1</string>" "$work/ticket.xml" || fail "the ticket lacks the User ID"
grep -q "<string>KB-22</string>" "$work/ticket.xml" || fail "the ticket lacks the Account ID"
if grep -q -e "KB-1" -e "KB-22" "$host_out" "$host_err"; then fail "a code reached the output"; fi
[ ! -s "$host_err" ] || fail "the run wrote to standard error"
echo "PASS"
