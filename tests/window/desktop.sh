# What the window tests share, sourced by them: bounded waits and a private X server.
# start_xvfb WORK_DIR sets xvfb_pid and exports DISPLAY (and SDL_VIDEODRIVER=x11); the caller
# stops the server (kill "$xvfb_pid") however the test ends, and defines fail MESSAGE.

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
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 10 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb did not start"
  export DISPLAY=":$display"
  export SDL_VIDEODRIVER=x11
}
