#!/usr/bin/env bash
# The agent's prompt as a desktop window under Xvfb, for a job that `lp` sent to the private
# CUPS server's held queue: the window comes up titled with the job, xdotool types both codes
# into its masked fields and presses Return, and the backend receives the job with the codes.
# The print dialog the agent drives never shows: the only X window is the prompt. A second job
# is cancelled by someone else while its prompt is up: the prompt goes away, a note tells the
# user why, and the job is left alone. What the X server showed is left in WORK/screen.xwd.
#
# usage: window-agent.sh PDE_HOST CUPS_WORK WORK
# Every wait is bounded; Xvfb and the agent are stopped however the test ends. Keys and clicks go
# to a window only once it is viewable: X refuses the focus to one not yet mapped.
set -euo pipefail
host=$1
cups=$2
work=$3
rm -rf "$work"
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
[ -f "$cups/socket" ] || { echo "no CUPS server in $cups" >&2; exit 77; }
socket=$(cat "$cups/socket")
export CUPS_SERVER=$socket XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
unset DBUS_SESSION_BUS_ADDRESS
[ -f "$cups/dbus-address" ] && DBUS_SYSTEM_BUS_ADDRESS=$(cat "$cups/dbus-address") && export DBUS_SYSTEM_BUS_ADDRESS
user_code="WinU-8181"
account_code="WinA-6262"

source "$(dirname "$0")/desktop.sh"

# The queue's settings: accounting on, prompt for every job (the editor, scripted).
printf '%s\n' "pane Accounting" "choose SRVa:101 Accounting Enabled" print > "$work/settings.script"
"$host" --settings Held --script "$work/settings.script" >"$work/settings.out" 2>"$work/settings.err" </dev/null ||
  fail "the settings editor failed: $(cat "$work/settings.out" "$work/settings.err")"

start_xvfb "$work"

layout="$work/layout"
host_out="$work/agent.out"
host_err="$work/agent.err"
PDE_WINDOW_LAYOUT="$layout" "$host" --agent --queue Held --window --jobs 2 >"$host_out" 2>"$host_err" </dev/null &
host_pid=$!
wait_for 20 grep -q '^agent: watching Held' "$work/agent.out" || fail "the agent did not start watching"
# No window while no job waits.
[ -z "$(xdotool search --name . 2>/dev/null | head -1)" ] || fail "a window is up with no job"

answer=$(lp -h "$socket" -d Held -t "window job" /etc/hostname)
job=$(sed -n 's/^request id is Held-\([0-9][0-9]*\) .*/\1/p' <<<"$answer")
[ -n "$job" ] || fail "lp gave no job id: $answer"

wid=""
find_window() { wid=$(xdotool search --onlyvisible --name "job $job \"window job\" on Held" 2>/dev/null | head -1); [ -n "$wid" ]; }
wait_for 20 find_window || fail "no window titled with job $job"
title=$(xdotool getwindowname "$wid")
[[ "$title" == "Accounting — job $job \"window job\" on Held"* ]] || fail "the window is titled '$title'"
windows=$(xdotool search --name . 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || fail "$windows X windows are up; only the prompt should be"

centre_of_control() { awk -v id="$1" '$1 == "control" && $2 == id { print $4 + int($6 / 2), $5 + int($7 / 2) }' "$layout"; }
focus_is() { grep -q "^focus $1 $2\$" "$layout"; }
has_field() { [ -n "$(centre_of_control SRVa:501)" ]; }
wait_for 10 has_field || fail "the layout shows no User ID field"
xdotool windowfocus "$wid" mousemove --window "$wid" $(centre_of_control SRVa:501) click 1
wait_for 5 focus_is SRVa:501 0 || fail "the User ID field took no focus"
xdotool type --delay 60 "$user_code"
wait_for 15 focus_is SRVa:501 ${#user_code} || fail "the User ID did not arrive whole"
xdotool mousemove --window "$wid" $(centre_of_control SRVa:503) click 1
wait_for 5 focus_is SRVa:503 0 || fail "the Account ID field took no focus"
xdotool type --delay 60 "$account_code"
wait_for 15 focus_is SRVa:503 ${#account_code} || fail "the Account ID did not arrive whole"
xwd -root -silent > "$work/screen.xwd" 2>/dev/null || true
xdotool windowfocus "$wid" key Return

wait_for 20 grep -qx "job $job \"window job\" on Held: released with codes" "$work/agent.out" ||
  fail "the job was not released with codes"

# A job cancelled elsewhere while its prompt is up.
answer=$(lp -h "$socket" -d Held -t "cancelled elsewhere" /etc/hostname)
gone=$(sed -n 's/^request id is Held-\([0-9][0-9]*\) .*/\1/p' <<<"$answer")
[ -n "$gone" ] || fail "lp gave no job id: $answer"
prompt_up() { xdotool search --onlyvisible --name "job $gone \"cancelled elsewhere\" on Held" >/dev/null 2>&1; }
wait_for 20 prompt_up || fail "no prompt for job $gone"
cancel -h "$socket" "$gone"
wait_for 20 grep -qx "alert: Job $gone \"cancelled elsewhere\" on Held was cancelled or released by someone else: it needs no codes now." "$work/agent.out" ||
  fail "no note told the user why the prompt of job $gone went away"
prompt_gone() { ! xdotool search --name "^Accounting — job $gone " >/dev/null 2>&1; }
wait_for 10 prompt_gone || fail "the prompt of job $gone stayed up"
note=""
find_note() { note=$(xdotool search --onlyvisible --name . 2>/dev/null | head -1); [ -n "$note" ]; }
wait_for 10 find_note || fail "no window shows the note"
xwd -root -silent > "$work/note.xwd" 2>/dev/null || true
xdotool windowfocus "$note" key Return
wait_for 20 grep -qx "job $gone \"cancelled elsewhere\" on Held: gone (cancelled or released by someone else)" "$work/agent.out" ||
  fail "the agent did not tell that job $gone went away"

for _ in $(seq 200); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$host_pid" 2>/dev/null && fail "the agent did not end after its two jobs"
status=0
wait "$host_pid" || status=$?
host_pid=""
[ "$status" -eq 0 ] || fail "the agent ended with status $status"
[ ! -f "$cups/records/job-$gone.options" ] || fail "the job cancelled elsewhere printed"

record="$cups/records/job-$job.options"
wait_for 20 test -f "$record" || fail "the backend never got job $job"
options=" $(cat "$record") "
[[ "$options" == *" job-accounting-user-id=$user_code "* ]] || fail "the backend got no User ID: $options"
[[ "$options" == *" job-account-id=$account_code "* ]] || fail "the backend got no Account ID: $options"
if grep -qF -e "$user_code" -e "$account_code" "$work/agent.out" "$work/agent.err"; then fail "a code in the agent's output"; fi
echo "job $job released from the window with both codes"
