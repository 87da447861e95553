#!/usr/bin/env bash
# A private CUPS server for the end-to-end tests, all of it under one work folder:
#
#   cups-server.sh start WORK PPD BACKEND   configuration, spool, logs, cache and state in WORK;
#                                            listens on a free port of 127.0.0.1 only; adds the
#                                            queues "Recorder" (PPD, recording BACKEND) and
#                                            "Plain" (the PPD without its accounting lines), both
#                                            recording; WORK/port holds the port
#   cups-server.sh stop WORK                 stops the server that start left (if any)
#
# Every wait has a deadline. Exit 77 (ctest's skip) only when cupsd is not installed at all.
set -euo pipefail

CUPSD=${CUPSD:-/usr/sbin/cupsd}
LPADMIN=${LPADMIN:-/usr/sbin/lpadmin}
SYSTEM_SERVERBIN=${SYSTEM_SERVERBIN:-/usr/lib/cups}

die() { echo "cups-server: $*" >&2; exit 1; }

# Stops the server whose pid WORK/cupsd.pid names, waiting at most 10 s before SIGKILL.
stop_server() {
  local work=$1 pid
  [ -f "$work/cupsd.pid" ] || return 0
  pid=$(cat "$work/cupsd.pid")
  # Only a cupsd started from this work folder is ours to stop.
  if [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q -- "$work/etc/cupsd.conf"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$work/cupsd.pid"
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

write_config() {
  local work=$1 port=$2
  cat > "$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
ServerBin $work/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
FileDevice No
Sandboxing Relaxed
SystemGroup root
CONF
  # The administration policy lets anyone on the loopback interface add queues (the test is
  # the only client); the codes stay private to the job's owner, as README advises.
  cat > "$work/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Listen $work/cups.sock
ServerName 127.0.0.1
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
# The page log without the billing field, which would carry the account id.
PageLogFormat %p %u %j %T %P %C %{job-originating-host-name} %{job-name} %{media} %{sides}
DefaultPolicy pde
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy pde>
  JobPrivateAccess default
  JobPrivateValues default job-account-id job-accounting-user-id job-account-type
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
}

start_server() {
  local work=$1 ppd=$2 backend=$3
  [ -x "$CUPSD" ] || { echo "cups-server: $CUPSD is not installed (scripts/install-deps installs cups-daemon)" >&2; exit 77; }
  [ -x "$LPADMIN" ] || die "$LPADMIN is not installed (scripts/install-deps installs cups-client)"
  stop_server "$work"
  rm -rf "$work"
  mkdir -p "$work"/{etc,bin/backend,spool/tmp,cache,state,log,records}
  chmod 755 "$work" "$work/records"
  # The system's filters and helpers, but only our backend.
  for part in "$SYSTEM_SERVERBIN"/*; do
    [ "$(basename "$part")" = backend ] || ln -s "$part" "$work/bin/$(basename "$part")"
  done
  sed "s|@RECORD_DIR@|$work/records|" "$backend" > "$work/bin/backend/pderecorder"
  # Mode 0700: cupsd runs the backend as root, so it can write the records folder.
  chmod 700 "$work/bin/backend/pderecorder"

  local port attempt
  for attempt in 1 2 3; do
    port=$(free_port)
    write_config "$work" "$port"
    setsid "$CUPSD" -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" \
      </dev/null >"$work/log/cupsd.out" 2>&1 &
    echo $! > "$work/cupsd.pid"
    # Up when it answers on its port; gone when the process ended (the port was taken).
    local up=0
    for _ in $(seq 200); do
      if ! kill -0 "$(cat "$work/cupsd.pid")" 2>/dev/null; then break; fi
      if lpstat -h "127.0.0.1:$port" -r >/dev/null 2>&1; then up=1; break; fi
      sleep 0.1
    done
    if [ $up -eq 1 ]; then break; fi
    stop_server "$work"
    port=""
  done
  if [ -z "$port" ]; then
    echo "cups-server: cupsd did not start; its output and error log:" >&2
    cat "$work/log/cupsd.out" "$work/log/error_log" >&2 2>/dev/null || true
    exit 1
  fi
  echo "$port" > "$work/port"
  "$LPADMIN" -h "127.0.0.1:$port" -p Recorder -E -v pderecorder:/record -P "$ppd" 2>"$work/log/lpadmin.err" ||
    { cat "$work/log/lpadmin.err" >&2; die "lpadmin could not add the queue Recorder"; }
  # The same printer without the two accounting lines: CUPS reports neither code as taken.
  grep -v '^\*cupsJobAccount' "$ppd" > "$work/plain.ppd"
  "$LPADMIN" -h "127.0.0.1:$port" -p Plain -E -v pderecorder:/plain -P "$work/plain.ppd" 2>>"$work/log/lpadmin.err" ||
    { cat "$work/log/lpadmin.err" >&2; die "lpadmin could not add the queue Plain"; }
}

case "${1:-}" in
  start) [ $# -eq 4 ] || die "usage: cups-server.sh start WORK PPD BACKEND"; start_server "$2" "$3" "$4" ;;
  stop) [ $# -eq 2 ] || die "usage: cups-server.sh stop WORK"; stop_server "$2" ;;
  *) die "usage: cups-server.sh start WORK PPD BACKEND | stop WORK" ;;
esac
