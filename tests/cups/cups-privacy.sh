#!/usr/bin/env bash
# What another local user can learn of a job's accounting codes on the private CUPS server
# that cups-server.sh started in WORK, configured as README's administrator section advises.
#
#   cups-privacy.sh WORK RUN
#
# A job's owner (OWNER_USER, not an administrator) prints a job with both codes through the
# server's domain socket. While the job sits in the backend, OTHER_USER asks for it over IPP,
# through the socket and over TCP, claiming to be root and the owner; the owner and root ask
# too, and must see the codes (else the checks would prove nothing). Then the backend's
# arguments are looked at as OTHER_USER, on this machine's /proc and on a /proc mounted with
# hidepid=invisible in a mount namespace of the test's own. After the job: every file of the
# server that holds a code is readable by root alone, the job's control file goes when its
# history has run out, and no log holds a code.
#
# Needs root (to act as the other users); exit 77 (ctest's skip) without it or without the
# users. A check that this machine cannot make (no mount namespace) is reported as skipped
# and does not fail the run. RUN is a fresh folder for outputs. Every wait has a deadline.
set -euo pipefail
WORK=$1 RUN=$2
OWNER_USER=${OWNER_USER:-daemon}
OTHER_USER=${OTHER_USER:-nobody}
# Codes no log line, attribute or option could hold by chance.
USER_CODE="OwnU5-7311"
ACCOUNT_CODE="OwnA3-9052"
failures=0
case=setup

# A failure names no code: what a server answered is shown with its codes hidden.
fail() { echo "FAIL [$case]: $*" | hide >&2; failures=$((failures + 1)); }
hide() { sed -e "s/$USER_CODE/(hidden)/g" -e "s/$ACCOUNT_CODE/(hidden)/g"; }
note() { echo "[$case] $*"; }
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "acting as other local users needs root"
command -v runuser >/dev/null || skip "runuser (util-linux) is not installed"
command -v ipptool >/dev/null || skip "ipptool (cups-ipp-utils) is not installed"
for user in "$OWNER_USER" "$OTHER_USER"; do
  id "$user" >/dev/null 2>&1 || skip "there is no user $user"
done
# The owner must be an ordinary user: root's group is the server's system group.
if [ "$(id -u "$OWNER_USER")" -eq 0 ] || id -Gn "$OWNER_USER" | tr ' ' '\n' | grep -qx root; then
  skip "$OWNER_USER is in the system group"
fi

PORT=$(cat "$WORK/port")
SOCKET=$(cat "$WORK/socket")
TCP_SERVER="ipp://127.0.0.1:$PORT/printers"
LOCAL_SERVER="ipp://${SOCKET//\//%2F}/printers"
# How long the server keeps a finished job (seconds; 0 for a setting other than a number).
HISTORY_SETTING=$(sed -n 's/^PreserveJobHistory //p' "$WORK/etc/cupsd.conf")
HISTORY=0
[[ "$HISTORY_SETTING" =~ ^[0-9]+$ ]] && HISTORY=$HISTORY_SETTING

rm -rf "$RUN"
mkdir -p "$RUN"
chmod 700 "$RUN"  # the requests and answers shown there hold the codes
# The other users' files: the build folder may be out of their reach.
SHARED=$(mktemp -d /tmp/pde-cups-privacy.XXXXXX)
chmod 755 "$SHARED"
cleanup() {
  rm -f "$WORK/records/hold"
  rm -rf -- "$SHARED"
}
trap cleanup EXIT

# Runs a command as USER, away from any terminal (a password prompt fails at once instead of
# waiting) and from the build folder, within 20 s.
as_user() {
  local user=$1
  shift
  (cd / && timeout 20 setsid runuser -u "$user" -- "$@" </dev/null 2>&1) || true
}

# How many of the two codes TEXT (standard input) holds: 0, 1 or 2.
codes_in() {
  local text count=0
  text=$(cat)
  [[ "$text" == *"$USER_CODE"* ]] && count=$((count + 1))
  [[ "$text" == *"$ACCOUNT_CODE"* ]] && count=$((count + 1))
  echo "$count"
}

# The same for a file.
codes_in_file() {
  local count=0
  grep -qaF -e "$USER_CODE" "$1" && count=$((count + 1))
  grep -qaF -e "$ACCOUNT_CODE" "$1" && count=$((count + 1))
  echo "$count"
}

# The owner's job, with the codes in a file only the owner reads (not on a command line).
printf 'a page of text\n' > "$SHARED/document.txt"
chmod 644 "$SHARED/document.txt"
cat > "$SHARED/print-job.test" <<TEST
{
  NAME "Print-Job with accounting codes"
  OPERATION Print-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri \$uri
  ATTR name requesting-user-name $OWNER_USER
  ATTR mimeMediaType document-format text/plain
  GROUP job-attributes-tag
  ATTR name job-accounting-user-id $USER_CODE
  ATTR name job-account-id $ACCOUNT_CODE
  FILE $SHARED/document.txt
  STATUS successful-ok
}
TEST
chown "$OWNER_USER" "$SHARED/print-job.test"
chmod 600 "$SHARED/print-job.test"
# Asking for the job, and for the queue's jobs, as whoever the request claims to be.
for operation in Get-Job-Attributes Get-Jobs; do
  {
    echo "{"
    echo "  OPERATION $operation"
    echo "  GROUP operation-attributes-tag"
    echo "  ATTR charset attributes-charset utf-8"
    echo "  ATTR naturalLanguage attributes-natural-language en"
    echo "  ATTR uri printer-uri \$uri"
    if [ "$operation" = Get-Job-Attributes ]; then echo "  ATTR integer job-id \$job"; else echo "  ATTR keyword which-jobs all"; fi
    echo "  ATTR name requesting-user-name \$claim"
    echo "  ATTR keyword requested-attributes job-id,job-account-id,job-accounting-user-id,job-account-type"
    echo "}"
  } > "$SHARED/$operation.test"
done
chmod 644 "$SHARED"/Get-*.test

case=owner-job
: > "$WORK/records/hold"
as_user "$OWNER_USER" ipptool -T 10 -tv "$LOCAL_SERVER/Recorder" "$SHARED/print-job.test" > "$RUN/print-job.out"
job=$(sed -n 's/^ *job-id (integer) = \([0-9][0-9]*\)$/\1/p' "$RUN/print-job.out" | head -1)
if [ -z "$job" ]; then
  fail "the owner's job was not taken: $(cat "$RUN/print-job.out")"
  exit 1
fi
for _ in $(seq 200); do
  [ -f "$WORK/records/job-$job.started" ] && break
  sleep 0.1
done
[ -f "$WORK/records/job-$job.started" ] || { fail "job $job never reached the backend"; exit 1; }

# Over IPP, while the job prints. user|transport|operation|claimed user|status|codes shown
case=ipp
requests=(
  "owner|socket|Get-Job-Attributes|owner|successful-ok|yes"
  "owner|socket|Get-Jobs|owner|successful-ok|yes"
  "root|socket|Get-Job-Attributes|root|successful-ok|yes"
  "other|socket|Get-Job-Attributes|root|client-error-forbidden|no"
  "other|socket|Get-Job-Attributes|owner|client-error-forbidden|no"
  "other|socket|Get-Jobs|root|successful-ok|no"
  "other|socket|Get-Jobs|owner|successful-ok|no"
  "other|tcp|Get-Job-Attributes|root|client-error-not-authenticated|no"
  "other|tcp|Get-Job-Attributes|owner|client-error-not-authenticated|no"
  "other|tcp|Get-Jobs|root|client-error-not-authenticated|no"
)
for row in "${requests[@]}"; do
  IFS='|' read -r who transport operation claim want_status want_codes <<<"$row"
  case "$who" in owner) user=$OWNER_USER ;; other) user=$OTHER_USER ;; *) user=root ;; esac
  case "$claim" in owner) claim=$OWNER_USER ;; esac
  server=$LOCAL_SERVER
  [ "$transport" = tcp ] && server=$TCP_SERVER
  case="ipp $user $transport $operation as $claim"
  answer=$(as_user "$user" ipptool -T 10 -tv -d job="$job" -d claim="$claim" "$server/Recorder" "$SHARED/$operation.test")
  status=$(sed -n 's/^ *status-code = \([a-z-]*\).*/\1/p' <<<"$answer" | head -1)
  [ "$status" = "$want_status" ] || fail "status ${status:-none}, not $want_status: $answer"
  shown=$(codes_in <<<"$answer")
  if [ "$want_codes" = yes ]; then
    [ "$shown" -eq 2 ] || fail "the codes are not shown: $answer"
  else
    [ "$shown" -eq 0 ] || fail "$shown code(s) shown"
  fi
  # A list that leaves the job out would hide its codes for no reason of privacy.
  if [ "$operation" = Get-Jobs ] && [ "$want_status" = successful-ok ]; then
    grep -qx " *job-id (integer) = $job" <<<"$answer" || fail "job $job is not listed: $answer"
  fi
done

# The backend's arguments carry the codes as CUPS hands them over (argv[5]). The counting
# script takes the codes from its environment, so that no command line but the backend's
# holds them.
case=argv
export USER_CODE ACCOUNT_CODE
cat > "$SHARED/argv-codes.sh" <<'SCRIPT'
#!/bin/sh
# How many of the codes USER_CODE and ACCOUNT_CODE the arguments of the processes we see hold.
all=$(cat /proc/[0-9]*/cmdline 2>/dev/null | tr '\0' '\n')
n=0
case "$all" in *"$USER_CODE"*) n=$((n + 1)) ;; esac
case "$all" in *"$ACCOUNT_CODE"*) n=$((n + 1)) ;; esac
echo "$n"
SCRIPT
chmod 755 "$SHARED/argv-codes.sh"
seen=$(sh "$SHARED/argv-codes.sh")
if [ "$seen" -ne 2 ]; then
  fail "root does not see the codes in the backend's arguments ($seen): the checks below would prove nothing"
else
  seen=$(as_user "$OTHER_USER" sh "$SHARED/argv-codes.sh")
  if [ "$seen" != 0 ]; then
    note "measured: on this machine's /proc, $OTHER_USER reads the codes in the backend's arguments"
  else
    note "measured: this machine's /proc already hides other users' processes from $OTHER_USER"
  fi
  # hidepid on a /proc of its own, in a mount namespace of its own: this machine's /proc is not
  # touched. Only from Linux 5.8 is each mount of proc an instance with its own options.
  kernel=$(uname -r)
  major=${kernel%%.*} rest=${kernel#*.}
  minor=${rest%%[!0-9]*}
  if [ "$major" -lt 5 ] || { [ "$major" -eq 5 ] && [ "${minor:-0}" -lt 8 ]; }; then
    note "skipped: Linux $kernel mounts no proc instance of its own"
  elif ! command -v unshare >/dev/null; then
    note "skipped: unshare (util-linux) is not installed"
  else
    # "ROOT OTHER": the codes that root and OTHER_USER see there; exit 3 when no proc can be
    # mounted (no mount namespaces here, as in an unprivileged container).
    measured=$(cd / && timeout 30 unshare --mount --propagation private -- sh -c '
        mount -t proc -o hidepid=invisible proc /proc 2>/dev/null || exit 3
        echo "$(sh "$1/argv-codes.sh") $(setsid runuser -u "$2" -- sh "$1/argv-codes.sh" </dev/null)"' \
      sh "$SHARED" "$OTHER_USER" 2>/dev/null) || measured="not measured (exit $?)"
    case "$measured" in
      "2 0") note "measured: with /proc mounted hidepid=invisible, the codes are hidden from $OTHER_USER" ;;
      "not measured"*) note "skipped: no mount namespace or proc mount here: hidepid $measured" ;;
      *) fail "with /proc mounted hidepid=invisible, root and $OTHER_USER see: $measured codes" ;;
    esac
  fi
fi

case=after-job
rm -f "$WORK/records/hold"
for _ in $(seq 200); do
  [ -f "$WORK/records/job-$job.options" ] && break
  sleep 0.1
done
if [ ! -f "$WORK/records/job-$job.options" ]; then
  fail "the backend never finished job $job"
else
  [ "$(codes_in_file "$WORK/records/job-$job.options")" -eq 2 ] || fail "the backend did not get both codes"
fi
# Every file of the server that holds a code is root's alone (no group or other read).
private_files() {
  while IFS= read -r -d '' file; do
    if [ "$(codes_in_file "$file")" -gt 0 ]; then
      fail "$file holds a code and is readable beyond its owner: $(stat -c '%a %U:%G' "$file")"
    fi
  done < <(find "$WORK" -type f -perm /044 -print0)
}
private_files
# The job's control file is written a moment after the job has ended and goes when the job's
# history runs out.
control=$WORK/spool/c$(printf '%05d' "$job")
written=no
for _ in $(seq $(((HISTORY + 15) * 10))); do
  if [ -f "$control" ]; then
    if [ "$written" = no ]; then
      written=yes
      note "measured: the job's control file holds $(codes_in_file "$control") code(s) while the job's history is kept, mode $(stat -c '%a %U:%G' "$control" 2>/dev/null)"
      private_files
    fi
  elif [ "$written" = yes ]; then
    break
  fi
  sleep 0.1
done
[ ! -f "$control" ] || fail "the control file of job $job is still there $((HISTORY + 15)) s after the job (PreserveJobHistory ${HISTORY_SETTING:-Yes})"
[ "$written" = yes ] || note "measured: the job's control file was not seen"
if left=$(grep -rlaF -e "$USER_CODE" -e "$ACCOUNT_CODE" "$WORK/spool" "$WORK/cache" "$WORK/state"); then
  fail "a code is left in the server's files: $left"
fi

case=logs
for log in access_log error_log page_log; do
  [ -f "$WORK/log/$log" ] || continue
  if grep -qF -e "$USER_CODE" -e "$ACCOUNT_CODE" "$WORK/log/$log"; then fail "a code in $log"; fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures; outputs in $RUN, server logs in $WORK/log" >&2
  exit 1
fi
echo "all cases passed"
