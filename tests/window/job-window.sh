#!/usr/bin/env bash
# The agent's job window under Xvfb, answered through the X server as a user would. The job
# window host (job-window-host) presses Print for job 7 with a ticket that prompts for every
# job; the prompt must come up in one X window of its own, named after the job, of the prompt's
# size, holding the keyboard focus, and never the print dialog. Both codes typed and Return
# give a ticket with them. In a second run the job goes away (a file appears) while the prompt
# is up: the prompt closes, a note alert says why, Return dismisses it, and no ticket is
# written. Screenshots of both are left in WORK_DIR (prompt.png, note.png).
#
# usage: job-window.sh JOB_WINDOW_HOST SCREEN_REGION CHECK_TICKET WORK_DIR BUNDLE NIB PPD TICKET
set -euo pipefail
host=$1
region=$2
check_ticket=$3
work=$4
bundle=$5
nib=$6
ppd=$7
ticket_in=$8
rm -rf "$work"
mkdir -p "$work"

# shellcheck source=desktop.sh
. "$(dirname "$0")/desktop.sh"
start_xvfb "$work"

layout="$work/layout"
gone="$work/gone"
ticket_out="$work/ticket.xml"
prompt_title='Accounting — job 7 "report.pdf" on Test, 1 page'
wid=""

# Starts the job window host, output in WORK_DIR/NAME.out and .err, and waits for the prompt's
# X window, found by the job in its name.
start_host() {
  host_out="$work/$1.out"
  host_err="$work/$1.err"
  rm -f "$layout" "$gone" "$ticket_out"
  PDE_WINDOW_LAYOUT="$layout" "$host" "$bundle" "$nib" "$ppd" "$ticket_in" "$ticket_out" "$gone" \
    >"$host_out" 2>"$host_err" &
  host_pid=$!
  wait_for 10 find_window || fail "no X window named after job 7"
  wait_for 10 has_control SRVa:501 || fail "the window shows no prompt"
}
find_window() { wid=$(xdotool search --onlyvisible --name 'job 7' 2>/dev/null | head -1); [ -n "$wid" ]; }
has_control() { grep -q "^control $1 " "$layout"; }
focus_is() { grep -q "^focus $1 $2\$" "$layout"; }
said() { grep -qxF "$1" "$host_out"; }

# Exactly one window is on the screen, the one named after the job, as big as the window the
# layout shows at its top left (the prompt or the note, never the dialog behind it).
only_the_job_window() {
  local visible name geometry size
  # Every visible window but the root.
  visible=$(comm -23 <(xdotool search --onlyvisible --name '' 2>/dev/null | sort -u) \
    <(xdotool search --maxdepth 0 --name '' 2>/dev/null | sort -u) | wc -l)
  [ "$visible" -eq 1 ] || fail "$visible X windows are visible, not one"
  name=$(xdotool getwindowname "$wid")
  [ "$name" = "$1" ] || fail "the window is named \"$name\", not \"$1\""
  geometry=$(awk '$1 == "window" { print $2, $3, $4, $5; exit }' "$layout")
  size=$(xdotool getwindowgeometry --shell "$wid" | awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { print w, h }')
  [ "$geometry" = "0 0 $size" ] || fail "the X window is $size, the front window at $geometry"
  # It took the keyboard focus itself: nothing here gave it.
  [ "$(xdotool getwindowfocus)" = "$wid" ] || fail "the job's window does not have the keyboard focus"
}

# The whole screen as the X server shows it, as WORK_DIR/NAME.png.
screenshot() {
  xwd -root -silent >"$work/root.xwd" && "$region" "$work/root.xwd" 0 0 1024 768 "$work/$1.png"
}

# ---- the codes typed and Return -----------------------------------------------------------------

start_host typed
wait_for 5 focus_is SRVa:501 0 || fail "the User ID field does not have the focus"
only_the_job_window "$prompt_title"
grep -q '^control SRVa:501 password ' "$layout" || fail "the User ID field is not masked"
said 'window shown: Print' || fail "no dialog in the transcript"
said "window shown: $prompt_title" || fail "the prompt's title does not name the job"
xdotool type --delay 60 'U-42'
wait_for 10 focus_is SRVa:501 4 || fail "the User ID did not arrive"
xdotool key Tab
wait_for 5 focus_is SRVa:503 0 || fail "Tab did not move to the Account ID"
xdotool type --delay 60 'AC77'
wait_for 10 focus_is SRVa:503 4 || fail "the Account ID did not arrive"
screenshot prompt
xdotool key Return
host_ends 0
said "window closed: $prompt_title" || fail "the prompt did not close"
said 'print: ticket saved' || fail "the Print did not go on"
said 'job window: still waiting' || fail "the job counted as gone"
[ "$(stat -c %a "$ticket_out")" = 600 ] || fail "the ticket is not 0600"
"$check_ticket" "$ticket_out" 'On 3' 'UID "U-42"' 'AID "AC77"' || fail "the ticket lacks the typed codes"
if grep -q -e 'U-42' -e 'AC77' "$host_out" "$host_err"; then fail "a code reached the output"; fi

# ---- the job goes away while the prompt is up ---------------------------------------------------

start_host gone
xdotool type --delay 60 'U-9'
wait_for 10 focus_is SRVa:501 3 || fail "the User ID did not arrive"
touch "$gone"
wait_for 10 said 'alert: The job was cancelled on the print server.' || fail "no note alert after the job went"
said "window closed: $prompt_title" || fail "the prompt stayed up after the job went"
wait_for 5 find_window || fail "the note is not named after the job"
wait_for 5 sh -c "! grep -q '^control SRVa:501 ' '$layout'" || fail "the layout still shows the prompt"
# A standard alert's window is titled with its message; the job follows it.
only_the_job_window 'The job was cancelled on the print server. — job 7 "report.pdf" on Test, 1 page'
screenshot note
xdotool key Return
host_ends 0
said 'job window: went away' || fail "the job window did not say the job went away"
[ ! -e "$ticket_out" ] || fail "a ticket was written for a job that went away"
if grep -q 'U-9' "$host_out" "$host_err"; then fail "a code reached the output"; fi
echo "PASS"
