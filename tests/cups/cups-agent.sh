#!/usr/bin/env bash
# The agent against the private CUPS server that cups-server.sh started in WORK: jobs that
# clients of their own (lp, ipptool) send to the held queues are found, prompted for from a
# script and released with their codes, released without them, or cancelled; a job sent before
# the agent started is found; a server restart while the agent waits is survived; 20 jobs at
# once come out 20, in order, none twice; a job of another user stays held and untouched; and
# no code reaches a log, the transcript or standard error.
#
#   cups-agent.sh HOST WORK RUN
#
# The agent reaches the server through its domain socket (CUPS_SERVER), as a local user's
# session does, and the server's dbus notifier through the private system bus that
# cups-server.sh runs. Its settings live under RUN (XDG_CONFIG_HOME), in the file: no session
# bus, so no keyring. Every wait has a deadline.
set -euo pipefail
HOST=$1 WORK=$2 RUN=$3
SOCKET=$(cat "$WORK/socket")
LOCAL_SERVER="ipp://${SOCKET//\//%2F}/printers"
USER_CODE="UsrQ7-2002"
ACCOUNT_CODE="AccZ9-5353"
DEFAULT_USER="DefU-3131"
DEFAULT_ACCOUNT="DefA-7171"
failures=0
case=setup

fail() { echo "FAIL [$case]: $*" >&2; failures=$((failures + 1)); }

rm -rf "$RUN"
mkdir -p "$RUN/config" "$RUN/runtime"
chmod 700 "$RUN/runtime"
printf 'a page of text\n' > "$RUN/document.txt"
export CUPS_SERVER=$SOCKET
export XDG_CONFIG_HOME=$RUN/config XDG_RUNTIME_DIR=$RUN/runtime
unset DBUS_SESSION_BUS_ADDRESS
if [ -f "$WORK/dbus-address" ]; then
  DBUS_SYSTEM_BUS_ADDRESS=$(cat "$WORK/dbus-address")
  export DBUS_SYSTEM_BUS_ADDRESS
fi

# Sends the file to QUEUE with lp as TITLE; prints the job's id.
lp_job() {
  local queue=$1 title=$2 answer
  answer=$(timeout 20 lp -h "$SOCKET" -d "$queue" -t "$title" "$RUN/document.txt")
  sed -n "s/^request id is $queue-\([0-9][0-9]*\) .*/\1/p" <<<"$answer"
}

source "$(dirname "$0")/cups-common.sh"

# The value of one attribute of job ID on QUEUE.
job_attribute() { get_job_attributes "$1" "$2" "$3" | sed -n "s/^$3 ([^)]*) = //p"; }

# Waits at most SECONDS for a line matching the extended regex in FILE.
wait_line() {
  local file=$1 regex=$2 seconds=${3:-20}
  for _ in $(seq $((seconds * 10))); do
    grep -qE "$regex" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line /$regex/ in $file: $(cat "$file" 2>/dev/null)"
  return 1
}

# Checks the backend's options of job ID for both codes (yes) or none (no).
check_codes() {
  local id=$1 want=$2 options
  wait_record "$id" || return
  options=$(cat "$WORK/records/job-$id.options")
  if [ "$want" = yes ]; then
    [[ " $options " == *" job-accounting-user-id=$USER_CODE "* ]] || fail "job $id: no user id in $options"
    [[ " $options " == *" job-account-id=$ACCOUNT_CODE "* ]] || fail "job $id: no account id in $options"
  elif [ "$want" = default ]; then
    [[ " $options " == *" job-accounting-user-id=$DEFAULT_USER "* ]] || fail "job $id: no default user id in $options"
    [[ " $options " == *" job-account-id=$DEFAULT_ACCOUNT "* ]] || fail "job $id: no default account id in $options"
  else
    [[ "$options" != *job-account* ]] || fail "job $id: accounting in $options"
  fi
}

# Runs the agent in the foreground (at most 60 s) with the script and options given.
run_agent() {
  local name=$1
  shift
  agent_status=0
  timeout 60 "$HOST" --agent "$@" >"$RUN/$name.out" 2>"$RUN/$name.err" </dev/null || agent_status=$?
}

# Saves the settings of QUEUE through the settings editor from a script of actions.
save_settings() {
  local queue=$1 name=$2
  shift 2
  printf '%s\n' "$@" > "$RUN/$name.script"
  local status=0
  timeout 30 "$HOST" --settings "$queue" --script "$RUN/$name.script" >"$RUN/$name.out" 2>"$RUN/$name.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "settings editor exit $status: $(cat "$RUN/$name.out" "$RUN/$name.err")"
  grep -qx "settings saved: $queue" "$RUN/$name.out" || fail "settings not saved: $(cat "$RUN/$name.out")"
}

# The prompt's answer: both codes, then OK.
PROMPT_OK=(job "focus SRVa:501" "type $USER_CODE" "focus SRVa:503" "type $ACCOUNT_CODE" "click SRVa:1")

# --- Prompt for every job: a job held before the agent starts, one from ipptool ---------------
case=prompt
save_settings Held settings-prompt "pane Accounting" "choose SRVa:101 Accounting Enabled" print
before=$(lp_job Held "before the agent")
[ -n "$before" ] || fail "lp gave no job id"
cat > "$RUN/print-job.test" <<'TEST'
{
  OPERATION Print-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  ATTR name job-name "from ipptool"
  ATTR mimeMediaType document-format text/plain
  FILE $filename
  STATUS successful-ok
  DISPLAY job-id
}
TEST
ipp_job=$(timeout 20 ipptool -T 10 -tv -f "$RUN/document.txt" "$LOCAL_SERVER/Held" "$RUN/print-job.test" |
  sed -n 's/^ *job-id (integer) = //p')
[ -n "$ipp_job" ] || fail "ipptool gave no job id"
state=$(job_attribute Held "$ipp_job" job-state)
[ "$state" = pending-held ] || fail "the ipptool job is $state, not held"
printf '%s\n' "${PROMPT_OK[@]}" "${PROMPT_OK[@]}" > "$RUN/prompt.script"
run_agent prompt --queue Held --script "$RUN/prompt.script" --jobs 2
[ "$agent_status" -eq 0 ] || fail "agent exit $agent_status: $(cat "$RUN/prompt.err")"
grep -qx 'agent: watching Held (subscribed)' "$RUN/prompt.out" || fail "not subscribed: $(head -3 "$RUN/prompt.out")"
grep -qE "^window shown: Accounting — job $before \"before the agent\" on Held(, [0-9]+ (page|pages|KB))?\$" "$RUN/prompt.out" ||
  fail "no prompt titled with the job: $(cat "$RUN/prompt.out")"
grep -qx "job $before \"before the agent\" on Held: released with codes" "$RUN/prompt.out" || fail "job $before: $(cat "$RUN/prompt.out")"
grep -qx "job $ipp_job \"from ipptool\" on Held: released with codes" "$RUN/prompt.out" || fail "job $ipp_job: $(cat "$RUN/prompt.out")"
check_codes "$before" yes
check_codes "$ipp_job" yes

# --- Cancel at the prompt: the job is cancelled -------------------------------------------------
case=cancel
cancelled=$(lp_job Held "to cancel")
printf '%s\n' job cancel dismiss > "$RUN/cancel.script"
run_agent cancel --queue Held --script "$RUN/cancel.script" --jobs 1
grep -qx "job $cancelled \"to cancel\" on Held: cancelled" "$RUN/cancel.out" || fail "$(cat "$RUN/cancel.out" "$RUN/cancel.err")"
state=$(job_attribute Held "$cancelled" job-state)
[ "$state" = canceled ] || fail "job $cancelled is $state"
[ ! -f "$WORK/records/job-$cancelled.options" ] || fail "the cancelled job printed"

# --- Accounting off: released as it is ----------------------------------------------------------
case=off
save_settings Held settings-off "pane Accounting" "choose SRVa:101 None" print
off=$(lp_job Held "accounting off")
printf '%s\n' job > "$RUN/off.script"
run_agent off --queue Held --script "$RUN/off.script" --jobs 1
grep -qx "job $off \"accounting off\" on Held: released without codes" "$RUN/off.out" || fail "$(cat "$RUN/off.out" "$RUN/off.err")"
grep -q '^window shown' "$RUN/off.out" && fail "a window came up with accounting off"
check_codes "$off" no

# --- Default codes: released with them, no prompt -----------------------------------------------
case=default-codes
save_settings Held settings-default "pane Accounting" "choose SRVa:101 Accounting Enabled" "click SRVa:120" \
  "focus SRVa:122" "type $DEFAULT_USER" "focus SRVa:126" "type $DEFAULT_ACCOUNT" print
if grep -qF -e "$DEFAULT_USER" -e "$DEFAULT_ACCOUNT" "$RUN/settings-default.out" "$RUN/settings-default.err"; then
  fail "a default code in the editor's output"
fi
settings_file=$(find "$RUN/config" -type f -name '*.plist' | head -1)
[ -n "$settings_file" ] || fail "no settings file under $RUN/config"
[ -z "$settings_file" ] || [ "$(stat -c %a "$settings_file")" = 600 ] || fail "settings file mode $(stat -c %a "$settings_file")"
defaults=$(lp_job Held "default codes")
printf '%s\n' job > "$RUN/default.script"
run_agent default --queue Held --script "$RUN/default.script" --jobs 1
grep -qx "job $defaults \"default codes\" on Held: released with codes" "$RUN/default.out" || fail "$(cat "$RUN/default.out" "$RUN/default.err")"
grep -q '^window shown' "$RUN/default.out" && fail "a window came up for default codes"
check_codes "$defaults" default

# --- Settings the pane's popups do not offer, written as the settings file holds them: an
# account type with default codes (the type goes with the job), and a Tallimar printer with an
# accounting device whose prompt takes Enter at Device (released without codes) ---------------
# write_settings QUEUE KEY=VALUE...: integers, or strings for UID and AID.
write_settings() {
  local queue=$1
  shift
  python3 - "$RUN/config/pde-host/queues/$queue.plist" "$@" <<'PY'
import os, plistlib, sys
path, pairs = sys.argv[1], sys.argv[2:]
settings = {"FormatVersion": 1}
for pair in pairs:
    key, value = pair.split("=", 1)
    settings["com.sarvi.Act.sjtf." + key] = value if key in ("UID", "AID") else int(value)
os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
    plistlib.dump(settings, f)
PY
}
case=account-type
write_settings Held On=3 Prm=0 AT=2 CU=1 CA=1 EAD=0 FDI=0 UID=$DEFAULT_USER AID=$DEFAULT_ACCOUNT
typed=$(lp_job Held "general account")
printf '%s\n' job > "$RUN/type.script"
run_agent type --queue Held --script "$RUN/type.script" --jobs 1
grep -qx "job $typed \"general account\" on Held: released with codes" "$RUN/type.out" || fail "$(cat "$RUN/type.out" "$RUN/type.err")"
check_codes "$typed" default
type=$(job_attribute Held "$typed" job-account-type)
[ "$type" = general ] || fail "job $typed has account type '$type', not general"

case=enter-at-device
write_settings Held On=2 Prm=1 AT=2 CU=1 CA=1 EAD=0 FDI=1
device=$(lp_job Held "at the device")
printf '%s\n' job "click SRVa:600" "click SRVa:1" > "$RUN/device.script"
run_agent device --queue Held --script "$RUN/device.script" --jobs 1
grep -qx "job $device \"at the device\" on Held: released without codes" "$RUN/device.out" || fail "$(cat "$RUN/device.out" "$RUN/device.err")"
check_codes "$device" no

# --- A job of another user stays held and untouched; --until-idle ends the agent ---------------
case=other-user
save_settings Held settings-prompt2 "pane Accounting" "choose SRVa:101 Accounting Enabled" "click SRVa:110" print
other=""
if [ "$(id -u)" -eq 0 ] && id daemon >/dev/null 2>&1; then
  other=$(timeout 20 runuser -u daemon -- lp -h "$SOCKET" -d Held -t "not mine" /etc/hostname |
    sed -n 's/^request id is Held-\([0-9][0-9]*\) .*/\1/p')
  [ -n "$other" ] || fail "daemon's lp gave no job id"
fi
mine=$(lp_job Held "mine")
printf '%s\n' "${PROMPT_OK[@]}" > "$RUN/other.script"
run_agent other --queue Held --script "$RUN/other.script" --until-idle
[ "$agent_status" -eq 0 ] || fail "agent exit $agent_status: $(cat "$RUN/other.err")"
grep -qx "job $mine \"mine\" on Held: released with codes" "$RUN/other.out" || fail "$(cat "$RUN/other.out")"
if [ -n "$other" ]; then
  grep -q "^job $other " "$RUN/other.out" && fail "the agent handled another user's job"
  state=$(job_attribute Held "$other" job-state)
  [ "$state" = pending-held ] || fail "another user's job is $state"
  hold=$(job_attribute Held "$other" job-hold-until)
  [ "$hold" = indefinite ] || fail "another user's job holds until $hold"
  timeout 20 cancel -h "$SOCKET" "$other" || true
fi

# --- 20 jobs at once: 20 handled, in order, none twice ------------------------------------------
case=twenty
ids=()
for i in $(seq 20); do ids+=("$(lp_job Held "batch $i")"); done
: > "$RUN/twenty.script"
for _ in $(seq 20); do printf '%s\n' "${PROMPT_OK[@]}" >> "$RUN/twenty.script"; done
run_agent twenty --queue Held --script "$RUN/twenty.script" --jobs 20
[ "$agent_status" -eq 0 ] || fail "agent exit $agent_status: $(cat "$RUN/twenty.err")"
handled=$(sed -n 's/^job \([0-9][0-9]*\) "batch [0-9]*" on Held: released with codes$/\1/p' "$RUN/twenty.out" | tr '\n' ' ')
[ "$handled" = "${ids[*]} " ] || fail "handled '$handled', sent '${ids[*]}'"
for id in "${ids[@]}"; do check_codes "$id" yes; done

# --- cupsd restarted while the agent waits, then a new job --------------------------------------
case=restart
printf '%s\n' "${PROMPT_OK[@]}" > "$RUN/restart.script"
timeout 90 "$HOST" --agent --queue Held --script "$RUN/restart.script" --jobs 1 \
  >"$RUN/restart.out" 2>"$RUN/restart.err" </dev/null &
agent=$!
wait_line "$RUN/restart.out" '^agent: watching Held'
bash "$(dirname "$0")/cups-server.sh" restart "$WORK" || fail "the server did not restart"
after=$(lp_job Held "after the restart")
wait "$agent" || fail "agent exit $?: $(cat "$RUN/restart.err")"
grep -qx "job $after \"after the restart\" on Held: released with codes" "$RUN/restart.out" || fail "$(cat "$RUN/restart.out" "$RUN/restart.err")"
check_codes "$after" yes

# --- A server that refuses subscriptions: the agent polls ----------------------------------------
case=polled
save_settings HeldPolled settings-polled "pane Accounting" "choose SRVa:101 Accounting Enabled" print
polled=$(lp_job HeldPolled "polled")
printf '%s\n' "${PROMPT_OK[@]}" > "$RUN/polled.script"
run_agent polled --queue HeldPolled --script "$RUN/polled.script" --jobs 1
grep -qx 'agent: watching HeldPolled (polling every 2 s)' "$RUN/polled.out" || fail "$(head -3 "$RUN/polled.out")"
grep -qx "job $polled \"polled\" on HeldPolled: released with codes" "$RUN/polled.out" || fail "$(cat "$RUN/polled.out" "$RUN/polled.err")"
check_codes "$polled" yes

# --- No code in any transcript, standard error, or the server's logs -----------------------------
case=no-codes
for file in "$RUN"/*.out "$RUN"/*.err "$WORK"/log/access_log "$WORK"/log/error_log "$WORK"/log/page_log; do
  [ -f "$file" ] || continue
  if grep -qF -e "$USER_CODE" -e "$ACCOUNT_CODE" -e "$DEFAULT_USER" -e "$DEFAULT_ACCOUNT" "$file"; then fail "a code in $file"; fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures; outputs in $RUN, server logs in $WORK/log" >&2
  exit 1
fi
echo "all cases passed"
