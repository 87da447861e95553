#!/usr/bin/env bash
# The dialog in a desktop window under Xvfb, driven by xdotool as a user would: the pane popup
# opens its menu and takes "Accounting", the accounting popup takes "Accounting Enabled", then
# "None" and "Accounting Enabled" again, the default-codes radio button enables the code fields
# and the prompt radio button disables them again, Print brings up the prompt, a click on the
# dialog's pane popup behind the prompt only beeps, both codes are typed into the prompt's
# masked fields and Return presses OK. A second run starts from a ticket with accounting on and
# chooses "None"; a third, from a Tallimar ticket, clicks the account type popup that prompting
# for every job disabled, which opens no menu.
#
# The desktop has a window manager (openbox): it draws the one title bar of each window, so the
# host shows the content only, and the prompt is an X window of its own, transient for the
# dialog (WM_TRANSIENT_FOR) and titled "Accounting". A fourth run closes the prompt through the
# window manager, which is its Cancel: the cancel alert comes up, in a window of its own too.
#
# After every step that changes what a control shows (the status icon, controls shown, hidden,
# enabled or disabled, bullets typed) the window's pixels are read back from the X server (xwd)
# and must be exactly those of the content area (below the painted title bar) of a scripted
# render of the same state, taken afresh by the host's `render`: what is on the screen, not the
# host's raster, is checked. The filled-in prompt is compared with a render of other codes of
# the same lengths, so the screen shows bullets and nothing of what was typed. The saved ticket
# holds the codes.
#
# usage: window-prompt.sh PDE_HOST SCREEN_REGION WORK_DIR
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

# ---- the references: the same states scripted and rendered afresh ----------------------------

refs="$work/refs"
# Runs a script with --render into refs; the prompt left up at the end makes the run end with an
# error, which is expected here: only the pictures count.
render_references() {
  local script=$1
  shift
  "$host" "$@" --script "$script" --render "$refs" >"$script.out" 2>&1 || true
}
cat >"$work/dialog.script" <<'SCRIPT'
render start
pane Accounting
render pane
choose SRVa:101 Accounting Enabled
render enabled
choose SRVa:101 None
render none
choose SRVa:101 Accounting Enabled
render enabled-again
click SRVa:120
render default-codes
click SRVa:110
render prompting
print
render prompt
focus SRVa:501
type XYZWQ
focus SRVa:503
type 9999
render prompt-typed
click SRVa:2
SCRIPT
render_references "$work/dialog.script"
ticket_in=$(dirname "$0")/../../examples/tickets/prompt-masked.xml
cat >"$work/ticket.script" <<'SCRIPT'
pane Accounting
render ticket-enabled
choose SRVa:101 None
render ticket-none
cancel
SCRIPT
render_references "$work/ticket.script" --ticket "$ticket_in"
tallimar_in=$(dirname "$0")/../../examples/tickets/tallimar.xml
cat >"$work/tallimar.script" <<'SCRIPT'
pane Accounting
click SRVa:110
render tallimar-prompting
cancel
SCRIPT
render_references "$work/tallimar.script" --ticket "$tallimar_in"
for name in start pane enabled none enabled-again default-codes prompting prompt prompt-typed ticket-enabled ticket-none \
  tallimar-prompting; do
  [ -f "$refs/$name.png" ] || fail "the scripted render $name.png was not made"
done

# ---- the desktop ------------------------------------------------------------------------------

# Room for the dialog at twice its size.
screen_size=1280x1100
start_xvfb "$work"
start_wm "$work"

# The User ID typed below holds an "é", which the X server's keymap lacks. For such a character
# xdotool maps its keysym onto a spare key, presses the key and maps it back: a host that reads
# the key only after the mapping went back (a slow build under load) finds no character there,
# and the "é" is lost. A key of its own, given before the host starts, types it as any other.
# The keymap is read whole before it is searched: a reader that stopped at the first spare key
# would end xmodmap with SIGPIPE, which pipefail turned into a silent end of this test.
keymap=$(xmodmap -pke) || fail "xmodmap could not read the X server's keymap"
spare_keycode=$(awk '$1 == "keycode" && $2 > 8 && NF == 3 { print $2; exit }' <<<"$keymap")
[ -n "$spare_keycode" ] || fail "the X server's keymap has no spare key for the \"é\""
xmodmap -e "keycode $spare_keycode = eacute Eacute" || fail "xmodmap could not give the \"é\" a key"

layout="$work/layout"
snapshot="$work/snapshot.png"
wid=""

# Starts the host in a window with more arguments, its output in WORK_DIR/NAME.out and .err,
# and waits for its X window: start_host NAME ARGS...
start_host() {
  host_out="$work/$1.out"
  host_err="$work/$1.err"
  shift
  rm -f "$layout" "$snapshot"
  PDE_WINDOW_LAYOUT="$layout" PDE_WINDOW_SNAPSHOT="$snapshot" \
    "$host" --window "$@" >"$host_out" 2>"$host_err" &
  host_pid=$!
  wait_for 10 front_is Print || fail "the dialog window did not come up"
  wait_for 10 find_window Print || fail "no X window named Print"
  dialog_wid=$wid
}

# The centre of a line's rectangle: "control ID KIND X Y W H" or "menu N X Y W H TEXT".
centre_of_control() { awk -v id="$1" '$1 == "control" && $2 == id { print $4 + int($6 / 2), $5 + int($7 / 2) }' "$layout"; }
centre_of_item() { awk -v text="$1" '$1 == "menu" { t = $7; for (i = 8; i <= NF; i++) t = t " " $i; if (t == text) print $3 + int($5 / 2), $4 + int($6 / 2) }' "$layout"; }
has_control() { grep -q "^control $1 " "$layout"; }
has_item() { [ -n "$(centre_of_item "$1")" ]; }
front_is() { grep -q "^window .* $1\$" "$layout"; }
# The X window named NAME becomes the one clicked and typed into ($wid).
find_window() { wid=$(windows_named "$1" | head -1); [ -n "$wid" ]; }
click_at() { xdotool mousemove --window "$wid" $1 $2 click 1; }
# Keys go to the window that has the keyboard focus: the host's, given it first.
press_key() { xdotool windowfocus "$wid" key "$1"; }
beeps() { grep -c '^beep$' "$host_out" || true; }

# Opens a popup's menu and chooses the item.
choose() {
  click_at $(centre_of_control "$1")
  wait_for 5 has_item "$2" || fail "the popup $1 opened no menu with \"$2\""
  click_at $(centre_of_item "$2")
}

# The whole X window as it is on the screen now written as the PNG $1 and, given $2, compared
# with that PNG.
whole_screen() {
  local size
  size=$(xdotool getwindowgeometry --shell "$wid" | awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { print w, h }')
  xwd -id "$wid" -silent >"$work/screen.xwd" && "$region" "$work/screen.xwd" 0 0 $size "$@"
}

# The prompt window $1 is a top-level client of the window manager, transient for the dialog's
# window, and the dialog has no such hint; the whole screen's picture is kept to look at.
prompt_is_transient() {
  xprop -id "$1" WM_TRANSIENT_FOR | grep -qi "window id # $(printf '0x%x' "$dialog_wid")\$" ||
    fail "the prompt is not transient for the dialog: $(xprop -id "$1" WM_TRANSIENT_FOR)"
  if xprop -id "$dialog_wid" WM_TRANSIENT_FOR | grep -q "window id"; then fail "the dialog is transient for a window"; fi
  xwininfo -root -tree >"$work/windows.txt"
  grep -q "$(printf '0x%x' "$1") \"Accounting\"" "$work/windows.txt" ||
    fail "the prompt is not among the X server's windows"
  [ "$1" != "$dialog_wid" ] || fail "the prompt is drawn in the dialog's window"
  xwd -root -silent >"$work/desktop.xwd" && "$region" "$work/desktop.xwd" 0 0 1280 1100 "$work/desktop-prompt.png"
}

# ---- the dialog, the pane and the prompt -----------------------------------------------------

start_host dialog --save-ticket "$work/ticket.xml"
screen_is start
choose pdlg:2 Accounting
wait_for 5 has_control SRVa:101 || fail "the Accounting pane did not open"
screen_is pane
choose SRVa:101 "Accounting Enabled"
wait_for 5 has_control SRVa:110 || fail "Accounting Enabled showed no prompt choice"
screen_is enabled
choose SRVa:101 None
wait_for 5 sh -c "! grep -q '^control SRVa:110 ' '$layout'" || fail "None left the prompt choice shown"
screen_is none
choose SRVa:101 "Accounting Enabled"
wait_for 5 has_control SRVa:110 || fail "Accounting Enabled showed no prompt choice"
screen_is enabled-again
click_at $(centre_of_control SRVa:120)
screen_is default-codes
click_at $(centre_of_control SRVa:110)
screen_is prompting
popup_behind=$(centre_of_control pdlg:2)
click_at $(centre_of_control pdlg:4)
wait_for 5 front_is Accounting || fail "Print brought up no prompt"
grep -q "^control SRVa:501 password " "$layout" || fail "the User ID field is not masked"
grep -q "^control SRVa:503 password " "$layout" || fail "the Account ID field is not masked"
wait_for 10 find_window Accounting || fail "the prompt is no X window of its own named Accounting"
prompt_is_transient "$wid"
screen_is prompt

# A click on the pane popup behind the prompt: a beep, no menu, the prompt stays in front and
# the screen stays as it was. F12 comes after the click in the host's input, and its snapshot
# is written after a repaint, so once it is there the layout shows whatever the click did.
whole_screen "$work/before-click-behind.png"
beeps_before=$(beeps)
rm -f "$snapshot"
xdotool mousemove --window "$dialog_wid" $popup_behind click 1
press_key F12
wait_for 10 test -s "$snapshot" || fail "no snapshot after the click behind the prompt"
if grep -q "^menu " "$layout"; then fail "a click behind the prompt opened the pane popup's menu"; fi
front_is Accounting || fail "a click behind the prompt took the prompt from the front"
wait_for 5 test "$(beeps)" -gt "$beeps_before" || fail "a click behind the prompt did not beep"
screen_is prompt
whole_screen "$work/after-click-behind.png" "$work/before-click-behind.png" ||
  fail "the screen changed after a click behind the prompt (see $work/after-click-behind.png)"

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
screen_is prompt-typed
# The host's own pixels of the prompt hold bullets too, the same as the render's.
rm -f "$snapshot"
press_key F12
wait_for 10 test -s "$snapshot" || fail "no snapshot of the prompt"
snapshot_size=$(awk '$1 == "window" { print $4, $5; exit }' "$layout")
"$region" "$snapshot" 0 0 $snapshot_size "$work/snapshot-prompt.png" "$refs/prompt-typed.png" 0 \
  $(($(png_height "$refs/prompt-typed.png") - ${snapshot_size#* })) ||
  fail "the window's prompt differs from a render with other codes (codes visible, or a stale repaint)"
press_key Return

host_ends
grep -qx "print: ticket saved" "$host_out" || fail "the print did not go on"
grep -q "<string>U-42é</string>" "$work/ticket.xml" || fail "the ticket lacks the User ID"
grep -q "<string>AC77</string>" "$work/ticket.xml" || fail "the ticket lacks the Account ID"
if grep -q -e "U-42" -e "AC77" "$host_out" "$host_err"; then fail "a code reached the output"; fi
# The window's transcript has the lines of a scripted run: the prompt shown and closed, the
# beep of the click behind it, and the dialog's own lines to the end, all on standard output.
printf '%s\n' "window shown: Print" "pane opened: Accounting" "window shown: Accounting" "beep" \
  "window closed: Accounting" "print: ticket saved" "pane closed: Accounting" "window closed: Print" >"$work/dialog.want"
cmp -s "$work/dialog.want" "$host_out" || fail "the transcript is not that of the run (see $host_out)"
[ ! -s "$host_err" ] || fail "the run wrote to standard error"

# ---- from a ticket with accounting on, None -----------------------------------------------------

start_host ticket --ticket "$ticket_in"
choose pdlg:2 Accounting
wait_for 5 has_control SRVa:110 || fail "the Accounting pane did not open with accounting on"
screen_is ticket-enabled
choose SRVa:101 None
wait_for 5 sh -c "! grep -q '^control SRVa:110 ' '$layout'" || fail "None left the prompt choice shown"
screen_is ticket-none
press_key Escape
host_ends 5

# ---- a disabled popup: the Tallimar default account type while every job prompts --------------

start_host tallimar --ticket "$tallimar_in"
choose pdlg:2 Accounting
wait_for 5 has_control SRVa:124 || fail "the Tallimar pane shows no account type popup"
click_at $(centre_of_control SRVa:110)
screen_is tallimar-prompting
rm -f "$snapshot"
click_at $(centre_of_control SRVa:124)
press_key F12
wait_for 10 test -s "$snapshot" || fail "no snapshot after the click on the disabled popup"
if grep -q "^menu " "$layout"; then fail "the disabled account type popup opened its menu"; fi
screen_is tallimar-prompting
press_key Escape
host_ends 5
# ---- the prompt closed through the window manager: its Cancel ----------------------------------

start_host wm-close --ticket "$ticket_in"
click_at $(centre_of_control pdlg:4)
wait_for 5 front_is Accounting || fail "Print brought up no prompt"
wait_for 10 find_window Accounting || fail "the prompt is no X window of its own named Accounting"
prompt_wid=$wid
wmctrl -i -c "$prompt_wid"
wait_for 10 grep -qx "window closed: Accounting" "$host_out" || fail "closing the prompt's window did not close the prompt"
cancelled="The job was not printed: no accounting codes were entered."
wait_for 5 grep -qx "alert: $cancelled" "$host_out" || fail "closing the prompt's window was not its Cancel"
if windows_named Accounting | grep -qx "$prompt_wid"; then fail "the prompt's X window stayed"; fi
# The cancel alert is a window of its own over the dialog, titled with its message; closing it
# through the window manager answers it.
wait_for 10 find_window "$cancelled" || fail "the cancel alert is no X window of its own"
xprop -id "$wid" WM_TRANSIENT_FOR | grep -qi "window id # $(printf '0x%x' "$dialog_wid")\$" ||
  fail "the cancel alert is not transient for the dialog"
xwd -root -silent >"$work/desktop.xwd" && "$region" "$work/desktop.xwd" 0 0 1280 1100 "$work/desktop-alert.png"
wmctrl -i -c "$wid"
wait_for 5 grep -qx "print: stopped (-12345678)" "$host_out" || fail "closing the cancel alert's window did not answer it"
wait_for 5 front_is Print || fail "the dialog is not in front after the prompt was closed"
# The dialog stays up and takes input again: its own close through the window manager ends it.
wmctrl -i -c "$dialog_wid"
host_ends 6
grep -qx "window closed: Print" "$host_out" || fail "closing the dialog's window did not close the dialog"
if grep -qx "print: ticket saved" "$host_out"; then fail "a closed prompt printed"; fi

# ---- a high-density screen: GDK_SCALE=2 -----------------------------------------------------------

# The window is twice the size in device pixels, and what the X server shows is the host's
# raster at that scale, which is painted at the finer grid (the toolbox's tests check the
# glyphs' edges there); the layout stays in points.
GDK_SCALE=2 start_host scaled
read -r points_w points_h < <(awk '$1 == "window" { print $4, $5; exit }' "$layout")
size=$(xdotool getwindowgeometry --shell "$wid" | awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { print w, h }')
[ "$size" = "$((points_w * 2)) $((points_h * 2))" ] || fail "the window at scale 2 is $size, not twice $points_w $points_h"
rm -f "$snapshot"
press_key F12
wait_for 10 test -s "$snapshot" || fail "no snapshot at scale 2"
xwd -id "$wid" -silent >"$work/scaled.xwd"
"$region" "$work/scaled.xwd" 0 0 $size "$work/screen-scaled.png" "$snapshot" ||
  fail "the screen at scale 2 is not the host's raster (see $work/screen-scaled.png)"
# A click in points reaches its control: the pane popup's menu opens.
xdotool mousemove --window "$wid" $(centre_of_control pdlg:2 | awk '{ print $1 * 2, $2 * 2 }') click 1
wait_for 5 has_item Accounting || fail "a click at scale 2 did not open the pane popup"
press_key Escape
press_key Escape
host_ends 5
echo "PASS"
