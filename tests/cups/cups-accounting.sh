#!/usr/bin/env bash
# Prints through pde-host to the private CUPS server that cups-server.sh started in WORK and
# checks what the recording backend and the server got, for accounting on (each account type,
# systems 2, 3 and 9), off, entered at the device (with and without the auxiliary device), a
# printer that takes no codes, and a queue that refuses jobs; then that no code is in the
# server's logs. The queue that takes codes authenticates every job request, so the host
# reaches it as a local user does, through the server's domain socket (CUPS_SERVER) by its
# name, where libcups authenticates with the peer credentials; the queue that takes no codes
# is reached by its ipp:// URI over TCP.
#
#   cups-accounting.sh HOST SOURCE_DIR WORK RUN
#
# RUN is a fresh folder for tickets, scripts and outputs. Every wait has a deadline.
set -euo pipefail
HOST=$1 SOURCE=$2 WORK=$3 RUN=$4
PORT=$(cat "$WORK/port")
SOCKET=$(cat "$WORK/socket")
SERVER="ipp://127.0.0.1:$PORT/printers"
# The same server through its domain socket, as an ipp:// URI for ipptool.
LOCAL_SERVER="ipp://${SOCKET//\//%2F}/printers"
# Codes no log line, attribute or option could hold by chance.
USER_CODE="UsrQ7-1001"
ACCOUNT_CODE="AccZ9-4242"
failures=0

fail() { echo "FAIL [$case]: $*" >&2; failures=$((failures + 1)); }

rm -rf "$RUN"
mkdir -p "$RUN"
printf 'a page of text\n' > "$RUN/document.txt"

# A ticket from the sample one with some keys set: KEY=VALUE...
make_ticket() {
  local out=$1 ticket
  shift
  ticket=$(cat "$SOURCE/examples/tickets/default-codes.xml")
  ticket=${ticket//U1001/$USER_CODE}
  ticket=${ticket//ACC-42/$ACCOUNT_CODE}
  for pair in "$@"; do
    ticket=$(printf '%s' "$ticket" | perl -0pe "s#(sjtf\\.${pair%%=*}</key>.*?<key>value</key>\\s*<(?:integer|string)>)[^<]*#\${1}${pair#*=}#s")
  done
  printf '%s\n' "$ticket" > "$out"
}

# Runs pde-host for one case; sets exit_status and job (0 when none was sent).
run_host() {
  local queue=$1 script=$2 printer=$1
  [ "$queue" = Plain ] && printer=$SERVER/$queue
  exit_status=0
  CUPS_SERVER=$SOCKET timeout 40 "$HOST" --printer "$printer" --ticket "$RUN/$case.xml" --script "$script" \
    --submit "$RUN/document.txt" >"$RUN/$case.out" 2>"$RUN/$case.err" </dev/null || exit_status=$?
  job=$(sed -n "s/^pde-host: job \([0-9][0-9]*\) sent to $queue\$/\1/p" "$RUN/$case.err")
  job=${job:-0}
}

source "$(dirname "$0")/cups-common.sh"

# The job's accounting attributes: "NAME (TYPE) = VALUE" lines.
job_attributes() { get_job_attributes "$1" "$job" job-account-id,job-accounting-user-id,job-account-type; }

# Checks one printed job: WANT_CODES yes|no, WANT_TYPE keyword or "".
check_job() {
  local queue=$1 want_codes=$2 want_type=$3 options attributes
  [ "$exit_status" -eq 0 ] || { fail "pde-host exit $exit_status: $(cat "$RUN/$case.err")"; return; }
  [ "$job" -gt 0 ] || { fail "no job was sent"; return; }
  grep -qx "print: sent" "$RUN/$case.out" || fail "no 'print: sent' in the transcript"
  wait_record "$job" || return
  options=$(cat "$WORK/records/job-$job.options")
  attributes=$(job_attributes "$queue")
  if [ "$want_codes" = yes ]; then
    [[ " $options " == *" job-accounting-user-id=$USER_CODE "* ]] || fail "backend options lack the user id: $options"
    [[ " $options " == *" job-account-id=$ACCOUNT_CODE "* ]] || fail "backend options lack the account id: $options"
    grep -qx "job-account-id (nameWithoutLanguage) = $ACCOUNT_CODE" <<<"$attributes" || fail "server job: $attributes"
    grep -qx "job-accounting-user-id (nameWithoutLanguage) = $USER_CODE" <<<"$attributes" || fail "server job: $attributes"
  else
    [[ "$options" != *job-account* ]] || fail "backend options carry accounting: $options"
    ! grep -q "job-account-id\|job-accounting-user-id" <<<"$attributes" || fail "server job: $attributes"
  fi
  if [ -n "$want_type" ]; then
    grep -qx "job-account-type (keyword) = $want_type" <<<"$attributes" || fail "server job, no type $want_type: $attributes"
  else
    ! grep -q "job-account-type" <<<"$attributes" || fail "server job has a type: $attributes"
  fi
  if grep -qF -e "$USER_CODE" -e "$ACCOUNT_CODE" "$RUN/$case.out" "$RUN/$case.err"; then fail "a code in the output"; fi
}

printf 'print\n' > "$RUN/print.script"
# The prompt of a Tallimar printer with an accounting device: Enter at Device, then OK.
printf 'print\nclick SRVa:600\nclick SRVa:1\n' > "$RUN/at-device.script"

# case|queue|ticket keys|script|codes|type
cases=(
  "on-type-1|Recorder|On=3 AT=1|print|yes|"
  "on-type-2|Recorder|On=3 AT=2|print|yes|general"
  "on-type-3|Recorder|On=3 AT=3|print|yes|group"
  "tallimar-type-2|Recorder|On=2 AT=2|print|yes|general"
  "mode-9|Recorder|On=9 AT=2|print|yes|general"
  "off|Recorder|On=1 AT=2|print|no|"
  "at-device|Recorder|On=2 AT=2 FDI=1|at-device|no|"
  # Enter at Device left on without the auxiliary device: the pane checks and writes the
  # default codes, and they go with the job.
  "at-device-no-aux|Recorder|On=3 AT=2 EAD=1|print|yes|general"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case queue keys script codes type <<<"$row"
  # shellcheck disable=SC2086
  make_ticket "$RUN/$case.xml" $keys
  run_host "$queue" "$RUN/$script.script"
  check_job "$queue" "$codes" "$type"
done

# A printer that takes neither code: the job goes without them, and the transcript says why.
case=plain
make_ticket "$RUN/$case.xml" On=3 AT=1
run_host Plain "$RUN/print.script"
check_job Plain no ""
for attribute in job-accounting-user-id:"User ID" job-account-id:"Account ID"; do
  line="warning: printer Plain does not take ${attribute%%:*}: the ${attribute#*:} is not sent"
  grep -qxF "$line" "$RUN/$case.out" || fail "no line '$line' in: $(cat "$RUN/$case.out")"
done

# A queue that refuses jobs: one error line with the server's message, a failing exit, no job.
case=refused
make_ticket "$RUN/$case.xml" On=3 AT=2
timeout 20 cupsreject -h "$SOCKET" -r "closed for the test" Recorder
run_host Recorder "$RUN/print.script"
timeout 20 cupsaccept -h "$SOCKET" Recorder
[ "$exit_status" -eq 1 ] || fail "exit $exit_status, not 1"
[ "$job" -eq 0 ] || fail "a job was reported sent"
errors=$(grep -c '^error: ' "$RUN/$case.out" || true)
[ "$errors" -eq 1 ] || fail "$errors error lines: $(cat "$RUN/$case.out")"
grep -q '^error: CUPS did not take the job for Recorder: .*not .*accepting jobs' "$RUN/$case.out" ||
  fail "the error does not carry the server's message: $(cat "$RUN/$case.out")"
grep -qF -e "$USER_CODE" -e "$ACCOUNT_CODE" "$RUN/$case.out" "$RUN/$case.err" && fail "a code in the output"

# A code the queue takes but an IPP name cannot carry (a tab in the User ID): the Print stops
# with an alert naming the code and why, nothing is sent, and the exit says it was not printed.
case=tab-in-code
make_ticket "$RUN/$case.xml" On=3 AT=2
perl -0pi -e "s#$USER_CODE#${USER_CODE/-/\\t}#" "$RUN/$case.xml"
printf 'print\ndismiss\n' > "$RUN/$case.script"
run_host Recorder "$RUN/$case.script"
[ "$exit_status" -eq 6 ] || fail "exit $exit_status, not 6: $(cat "$RUN/$case.err")"
[ "$job" -eq 0 ] || fail "job $job was sent"
grep -qx 'alert: The job was not printed. - The User ID cannot be sent to printer Recorder: it holds a control character (a tab, a line break or the like), which an IPP name cannot carry.' "$RUN/$case.out" ||
  fail "no alert naming the User ID: $(cat "$RUN/$case.out")"
grep -qx 'print: stopped (-9593)' "$RUN/$case.out" || fail "the Print did not stop: $(cat "$RUN/$case.out")"
! grep -q '^print: sent' "$RUN/$case.out" || fail "'print: sent' for a job that did not go"
grep -qF -e "${USER_CODE%%-*}" -e "$ACCOUNT_CODE" "$RUN/$case.out" "$RUN/$case.err" && fail "a code in the output"

# At the default log level, with the page log format README gives, the codes are in no log.
case=logs
for log in access_log error_log page_log; do
  [ -f "$WORK/log/$log" ] || continue
  if grep -qF -e "$USER_CODE" -e "$ACCOUNT_CODE" "$WORK/log/$log"; then fail "a code in $log"; fi
done
[ -s "$WORK/log/page_log" ] || fail "the page log is empty: the backend's jobs were not logged"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures; outputs in $RUN, server logs in $WORK/log" >&2
  exit 1
fi
echo "all cases passed"
