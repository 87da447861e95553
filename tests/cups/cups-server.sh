#!/usr/bin/env bash
# A private CUPS server for the end-to-end tests, all of it under one work folder:
#
#   cups-server.sh start WORK PPD BACKEND   configuration, spool, logs, cache and state in WORK;
#                                            listens on a free port of 127.0.0.1 and on a domain
#                                            socket; adds the queues "Recorder" (PPD, recording
#                                            BACKEND) and "Plain" (the PPD without its accounting
#                                            lines), both recording; WORK/port holds the port,
#                                            WORK/socket the socket's path
#   cups-server.sh stop WORK                 stops the server that start left (if any)
#
# The server is configured as README's administrator section advises for accounting codes:
# every request that reads or acts on jobs is authenticated (peer credentials on the domain
# socket, a password on TCP), so that the codes are private to the job's owner and the system
# group in fact, not only to whoever claims their name. The socket lives in a folder of its
# own under /tmp that every user can reach (the build folder may not be, and a socket path
# is limited to 107 bytes), so that other local users can be tested against it.
#
# Every wait has a deadline. Exit 77 (ctest's skip) only when cupsd is not installed at all.
set -euo pipefail

CUPSD=${CUPSD:-/usr/sbin/cupsd}
LPADMIN=${LPADMIN:-/usr/sbin/lpadmin}
SYSTEM_SERVERBIN=${SYSTEM_SERVERBIN:-/usr/lib/cups}

# How long a finished job stays in the history (seconds). The tests read each job's attributes
# just after it printed, and see its control file go when this has passed.
JOB_HISTORY_SECONDS=${JOB_HISTORY_SECONDS:-4}

die() { echo "cups-server: $*" >&2; exit 1; }

# Ends the server whose pid WORK/cupsd.pid names, waiting at most 10 s before SIGKILL.
end_server() {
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

# Stops the server and removes its socket folder.
stop_server() {
  end_server "$1"
  remove_socket_folder "$1"
}

# Removes the socket folder that start made for WORK (named in WORK/socket-folder).
remove_socket_folder() {
  local work=$1 folder
  [ -f "$work/socket-folder" ] || return 0
  folder=$(cat "$work/socket-folder")
  case "$folder" in
    /tmp/pde-cups.*) rm -rf -- "$folder" ;;
  esac
  rm -f "$work/socket-folder" "$work/socket"
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# The operations that act on a job once it exists, and those of the administrator (the lists of
# CUPS' own default policy).
JOB_OPERATIONS="Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes \
Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job \
Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job \
CUPS-Get-Document Cancel-Job CUPS-Authenticate-Job"
ADMIN_OPERATIONS="CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class \
CUPS-Set-Default CUPS-Get-Devices Pause-Printer Resume-Printer Enable-Printer Disable-Printer \
Pause-Printer-After-Current-Job Hold-New-Jobs Release-Held-New-Jobs Deactivate-Printer \
Activate-Printer Restart-Printer Shutdown-Printer Startup-Printer Promote-Job Schedule-Job-After \
Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs"

write_config() {
  local work=$1 port=$2 socket=$3
  # The system group, the server's administrators, is that of whoever runs the server: root's
  # in CI, so that the setup's lpadmin is the administrator's whoever runs the tests.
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
SystemGroup $(id -gn)
PeerCred On
CONF
  # Both policies leave the queues to the system group and every other operation (printer
  # attributes, queue lists) to anyone.
  local admin_limits="  <Limit $ADMIN_OPERATIONS>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>"
  # Policy "accounting" (the default, on the queue that takes codes) is README's: the three
  # accounting attributes are private values, and every operation that creates, reads or acts
  # on jobs authenticates its user, so that JobPrivateValues and @OWNER are checked against the
  # real user. Policy "open" is CUPS' default one, which believes the requesting-user-name
  # that the client sends; it serves the queue that takes no codes.
  cat > "$work/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Listen $socket
ServerName 127.0.0.1
Browsing No
BrowseLocalProtocols none
DefaultAuthType Basic
WebInterface No
LogLevel warn
# A finished job leaves the spool (its control file holds the codes) after a short while.
PreserveJobHistory $JOB_HISTORY_SECONDS
PreserveJobFiles No
# The page log without the billing field, which would carry the account id.
PageLogFormat %p %u %j %T %P %C %{job-originating-host-name} %{job-name} %{media} %{sides}
DefaultPolicy accounting
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy accounting>
  JobPrivateAccess default
  JobPrivateValues default job-account-id job-accounting-user-id job-account-type
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job Get-Jobs>
    AuthType Default
    Require valid-user
    Order deny,allow
  </Limit>
  <Limit $JOB_OPERATIONS Get-Job-Attributes>
    AuthType Default
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
$admin_limits
</Policy>
<Policy open>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    Order deny,allow
  </Limit>
  <Limit $JOB_OPERATIONS>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
$admin_limits
</Policy>
CONF
}

# Adds and enables the queue NAME with lpadmin's OPTIONS; a server that has only just come up
# may drop the first connection, so lpadmin has three tries.
add_queue() {
  local socket=$1 work=$2 name=$3 attempt
  shift 3
  for attempt in 1 2 3; do
    "$LPADMIN" -h "$socket" -p "$name" -E "$@" 2>>"$work/log/lpadmin.err" && return 0
    sleep 0.5
  done
  cat "$work/log/lpadmin.err" >&2
  die "lpadmin could not add the queue $name"
}

start_server() {
  local work=$1 ppd=$2 backend=$3
  [ -x "$CUPSD" ] || { echo "cups-server: $CUPSD is not installed (scripts/install-deps installs cups-daemon)" >&2; exit 77; }
  [ -x "$LPADMIN" ] || die "$LPADMIN is not installed (scripts/install-deps installs cups-client)"
  stop_server "$work"
  rm -rf "$work"
  mkdir -p "$work"/{etc,bin/backend,spool/tmp,cache,state,log,records}
  chmod 755 "$work"
  # The records hold the codes as the backend got them: root's alone, like the spool.
  chmod 700 "$work/records"
  # The system's filters and helpers, but only our backend.
  for part in "$SYSTEM_SERVERBIN"/*; do
    [ "$(basename "$part")" = backend ] || ln -s "$part" "$work/bin/$(basename "$part")"
  done
  sed "s|@RECORD_DIR@|$work/records|" "$backend" > "$work/bin/backend/pderecorder"
  # Mode 0700: cupsd runs the backend as root, so it can write the records folder.
  chmod 700 "$work/bin/backend/pderecorder"

  local folder socket
  folder=$(mktemp -d /tmp/pde-cups.XXXXXX) || die "cannot make a folder for the server's socket in /tmp"
  echo "$folder" > "$work/socket-folder"
  chmod 755 "$folder"
  socket=$folder/cups.sock

  local port attempt
  for attempt in 1 2 3; do
    port=$(free_port)
    write_config "$work" "$port" "$socket"
    setsid "$CUPSD" -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" \
      </dev/null >"$work/log/cupsd.out" 2>&1 &
    echo $! > "$work/cupsd.pid"
    # Up when it answers on its port; gone when the process ended (the port was taken).
    local up=0
    for _ in $(seq 200); do
      if ! kill -0 "$(cat "$work/cupsd.pid")" 2>/dev/null; then break; fi
      if lpstat -h "127.0.0.1:$port" -r >/dev/null 2>&1 && lpstat -h "$socket" -r >/dev/null 2>&1; then up=1; break; fi
      sleep 0.1
    done
    if [ $up -eq 1 ]; then break; fi
    end_server "$work"
    port=""
  done
  if [ -z "$port" ]; then
    echo "cups-server: cupsd did not start; its output and error log:" >&2
    cat "$work/log/cupsd.out" "$work/log/error_log" >&2 2>/dev/null || true
    remove_socket_folder "$work"
    exit 1
  fi
  echo "$port" > "$work/port"
  echo "$socket" > "$work/socket"
  # Administration goes through the socket, where root is known by its peer credentials.
  : > "$work/log/lpadmin.err"
  add_queue "$socket" "$work" Recorder -v pderecorder:/record -P "$ppd"
  # The same printer without the two accounting lines: CUPS reports neither code as taken. It
  # keeps CUPS' default policy, so that a client reaches it over TCP without a password.
  grep -v '^\*cupsJobAccount' "$ppd" > "$work/plain.ppd"
  add_queue "$socket" "$work" Plain -v pderecorder:/plain -P "$work/plain.ppd" -o printer-op-policy=open
}

case "${1:-}" in
  start) [ $# -eq 4 ] || die "usage: cups-server.sh start WORK PPD BACKEND"; start_server "$2" "$3" "$4" ;;
  stop) [ $# -eq 2 ] || die "usage: cups-server.sh stop WORK"; stop_server "$2" ;;
  *) die "usage: cups-server.sh start WORK PPD BACKEND | stop WORK" ;;
esac
