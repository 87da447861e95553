# What the window tests share, sourced by them once their arguments are read: a private X
# server, the host under test in the background (host_pid, its output in host_out and
# host_err), both stopped however the test ends, bounded waits, and fail MESSAGE.
# start_xvfb WORK_DIR exports DISPLAY (and SDL_VIDEODRIVER=x11); its screen is $screen_size
# (WIDTHxHEIGHT) when set, else 1024x768.

xvfb_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$host_pid" ] && wait "$host_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

host_out=""
host_err=""
fail() {
  echo "FAIL: $*" >&2
  [ -n "$host_out" ] && [ -f "$host_out" ] && sed 's/^/out: /' "$host_out" >&2
  [ -n "$host_err" ] && [ -f "$host_err" ] && sed 's/^/host: /' "$host_err" >&2
  exit 1
}

# Polls COMMAND every 0.1 s for at most SECONDS.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Xvfb on a display nobody uses (no lock file and no socket), its log in WORK_DIR/xvfb.log.
start_xvfb() {
  local work=$1 display="" n
  for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      display=$n
      break
    fi
  done
  [ -n "$display" ] || fail "no free X display"
  Xvfb ":$display" -screen 0 "${screen_size:-1024x768}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 10 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  export SDL_VIDEODRIVER=x11
}

# Waits at most 10 s for the host to end with status $1 (0 when not given).
host_ends() {
  local want=${1:-0} tries=100 status=0
  while kill -0 "$host_pid" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the host did not end"
    sleep 0.1
  done
  wait "$host_pid" || status=$?
  host_pid=""
  [ "$status" -eq "$want" ] || fail "the host ended with status $status, not $want"
}

# A window manager over the X server (openbox), as a user's desktop has: it draws the title
# bars, keeps a modal window over its parent and closes windows when asked (wmctrl -c). Its
# log in WORK_DIR/openbox.log; stopped with the rest.
wm_pid=""
start_wm() {
  local work=$1
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for 10 wmctrl -m || fail "openbox did not start"
}
stop_wm() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
}
trap 'stop_wm; cleanup' EXIT

# The height of a PNG picture (its header's), for the painted title bar above a render's content.
png_height() { od -An -tu1 -j20 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
# The X window ids of the windows named exactly NAME, one a line.
windows_named() { xdotool search --name "^$1\$" 2>/dev/null; }

# The screen, read back from the X server, must show the front window exactly as the scripted
# render NAME shows it. Polled for at most 10 s, as the host and the X server take their time
# on a loaded machine; a stale area never turns right, so a fault still fails.
# Uses the caller's work, layout, wid, region (the screen-region tool) and refs (the renders).
screen_is() {
  local name=$1 tries=50 geometry top
  while true; do
    geometry=$(awk '$1 == "window" { print $2, $3, $4, $5; exit }' "$layout")
    # The render's content starts below its painted title bar.
    top=$(($(png_height "$refs/$name.png") - $(awk '$1 == "window" { print $5; exit }' "$layout")))
    if [ -n "$geometry" ] && xwd -id "$wid" -silent >"$work/screen.xwd" 2>/dev/null &&
      "$region" "$work/screen.xwd" $geometry "$work/screen-$name.png" "$refs/$name.png" 0 "$top" \
        2>"$work/screen-$name.why"; then
      return 0
    fi
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      cat "$work/screen-$name.why" >&2 || true
      fail "the screen does not show what a render of \"$name\" shows (see $work/screen-$name.png)"
    fi
    sleep 0.2
  done
}
