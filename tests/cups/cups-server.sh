#!/usr/bin/env bash
# A private CUPS server for the end-to-end tests, all of it under one work folder:
#
#   cups-server.sh start WORK PPD BACKEND   configuration, spool, logs, cache and state in WORK;
#                                            listens on a free port of 127.0.0.1 and on a domain
#                                            socket; adds the queues "Recorder" (PPD, recording
#                                            BACKEND) and "Plain" (the PPD without its accounting
#                                            lines), both recording, and the held accounting
#                                            queues "Held" and "HeldPolled" (below); WORK/port
#                                            holds the port, WORK/socket the socket's path,
#                                            WORK/dbus-address the private system bus' address
#   cups-server.sh restart WORK              stops cupsd and starts it again on the same port,
#                                            socket and configuration (queues and jobs kept)
#   cups-server.sh stop WORK                 stops the server that start left (if any)
#
# "Held" and "HeldPolled" hold every new job (job-hold-until-default=indefinite), as the
# administrator sets a queue up for the accounting agent; HeldPolled's policy refuses
# subscriptions, so that the agent has to poll it. cupsd's dbus notifier signals on a private
# system bus of the server's own (a dbus-daemon with its configuration in WORK and its socket
# beside cupsd's), whose address the agent under test takes from WORK/dbus-address.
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

# Ends the private bus whose pid WORK/dbus.pid names, when it runs with WORK's configuration.
end_bus() {
  local work=$1 pid
  [ -f "$work/dbus.pid" ] || return 0
  pid=$(cat "$work/dbus.pid")
  if [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q -- "$work/etc/dbus.conf"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$work/dbus.pid" "$work/dbus-address"
}

# Stops the server and its bus and removes their socket folder.
stop_server() {
  end_server "$1"
  end_bus "$1"
  remove_socket_folder "$1"
}

# Starts a private system bus for cupsd's dbus notifier: anyone on it may send, receive and
# listen (a test bus, reachable only through its socket in the socket folder). Without
# dbus-daemon the server runs without one and WORK/dbus-address is not written.
start_bus() {
  local work=$1 folder=$2 address
  command -v dbus-daemon >/dev/null || { echo "cups-server: no dbus-daemon: the server runs without a bus" >&2; return 0; }
  cat > "$work/etc/dbus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$folder/dbus.sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow send_type="signal"/>
    <allow receive_type="signal"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$work/etc/dbus.conf" --fork --print-address=3 --print-pid=4 \
    3>"$work/dbus-address.tmp" 4>"$work/dbus.pid" </dev/null >/dev/null 2>"$work/log/dbus.err" ||
    die "dbus-daemon did not start: $(cat "$work/log/dbus.err")"
  address=$(head -1 "$work/dbus-address.tmp")
  rm -f "$work/dbus-address.tmp"
  [ -n "$address" ] || die "dbus-daemon named no address"
  chmod 777 "$folder/dbus.sock" 2>/dev/null || true
  echo "$address" > "$work/dbus-address"
}

# Starts cupsd on the configuration in WORK and waits until it answers on its port and socket.
# False when it did not come up (its process ended, or 20 s passed).
launch_cupsd() {
  local work=$1 port=$2 socket=$3
  setsid "$CUPSD" -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" \
    </dev/null >>"$work/log/cupsd.out" 2>&1 &
  echo $! > "$work/cupsd.pid"
  for _ in $(seq 200); do
    if ! kill -0 "$(cat "$work/cupsd.pid")" 2>/dev/null; then break; fi
    if lpstat -h "127.0.0.1:$port" -r >/dev/null 2>&1 && lpstat -h "$socket" -r >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  end_server "$work"
  return 1
}

# Stops cupsd and starts it again as it was: same port, socket, configuration, queues, jobs.
restart_server() {
  local work=$1
  [ -f "$work/port" ] && [ -f "$work/socket" ] || die "no server was started in $work"
  end_server "$work"
  launch_cupsd "$work" "$(cat "$work/port")" "$(cat "$work/socket")" || {
    echo "cups-server: cupsd did not start again; its error log:" >&2
    cat "$work/log/error_log" >&2 2>/dev/null || true
    exit 1
  }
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
  local work=$1 port=$2 socket=$3 bus=""
  # The dbus notifier, which cupsd starts with its own environment, signals on the private bus.
  [ -f "$work/dbus-address" ] && bus="SetEnv DBUS_SYSTEM_BUS_ADDRESS $(cat "$work/dbus-address")"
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
$bus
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
  # The accounting policy's rules; policy "nosubscribe" is the same but refuses subscriptions
  # to everyone (a user no one is: an address rule would not apply on the domain socket).
  local accounting_rules
  accounting_rules=$(cat <<RULES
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
RULES
)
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
$accounting_rules
</Policy>
<Policy nosubscribe>
  <Limit Create-Printer-Subscriptions Create-Job-Subscriptions>
    AuthType Default
    Require user no-such-user-subscribes
    Order deny,allow
  </Limit>
$accounting_rules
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

  start_bus "$work" "$folder"

  # Up when it answers on its port; gone when the process ended (the port was taken).
  local port attempt
  : > "$work/log/cupsd.out"
  for attempt in 1 2 3; do
    port=$(free_port)
    write_config "$work" "$port" "$socket"
    launch_cupsd "$work" "$port" "$socket" && break
    port=""
  done
  if [ -z "$port" ]; then
    echo "cups-server: cupsd did not start; its output and error log:" >&2
    cat "$work/log/cupsd.out" "$work/log/error_log" >&2 2>/dev/null || true
    end_bus "$work"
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
  # The accounting agent's queues: every new job waits held until the agent releases it.
  add_queue "$socket" "$work" Held -v pderecorder:/held -P "$ppd" -o job-hold-until-default=indefinite
  add_queue "$socket" "$work" HeldPolled -v pderecorder:/heldpolled -P "$ppd" -o job-hold-until-default=indefinite \
    -o printer-op-policy=nosubscribe
}

case "${1:-}" in
  start) [ $# -eq 4 ] || die "usage: cups-server.sh start WORK PPD BACKEND"; start_server "$2" "$3" "$4" ;;
  restart) [ $# -eq 2 ] || die "usage: cups-server.sh restart WORK"; restart_server "$2" ;;
  stop) [ $# -eq 2 ] || die "usage: cups-server.sh stop WORK"; stop_server "$2" ;;
  *) die "usage: cups-server.sh start WORK PPD BACKEND | restart WORK | stop WORK" ;;
esac
