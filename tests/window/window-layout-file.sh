#!/usr/bin/env bash
# The window front end's layout file (PDE_WINDOW_LAYOUT, which tests read to find the controls)
# is replaced through the platform's atomic writer. A link planted beside it under the name a
# plain "write a temporary, then rename" would use (LAYOUT.tmp) is neither followed nor moved:
# the file it points to keeps what it held, and the layout is a file of its own, whole.
#
# usage: window-layout-file.sh PDE_HOST WORK_DIR   (with a display: run under xvfb-run)
# Every wait is bounded, and the host is stopped however the test ends.
set -euo pipefail
host=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

host_pid=""
cleanup() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  sed 's/^/host: /' "$work/host.err" >&2 || true
  exit 1
}

printf 'keep\n' >"$work/victim"
ln -s victim "$work/layout.tmp"

PDE_WINDOW_LAYOUT="$work/layout" SDL_VIDEODRIVER=x11 "$host" --window >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
for _ in $(seq 200); do
  grep -q '^window .* Print$' "$work/layout" 2>/dev/null && break
  kill -0 "$host_pid" 2>/dev/null || fail "the host ended before it wrote a layout"
  sleep 0.1
done
grep -q '^window .* Print$' "$work/layout" 2>/dev/null || fail "no layout of the Print window within 20 s"
kill "$host_pid"
wait "$host_pid" 2>/dev/null || true
host_pid=""

[ "$(cat "$work/victim")" = keep ] || fail "the file behind the planted link was written: $(head -c 200 "$work/victim")"
[ -L "$work/layout.tmp" ] && [ "$(readlink "$work/layout.tmp")" = victim ] || fail "the planted link was moved or replaced"
[ -f "$work/layout" ] && [ ! -L "$work/layout" ] || fail "the layout is not a regular file of its own"
grep -q '^control pdlg:4 ' "$work/layout" || fail "the layout lacks the Print button: $(cat "$work/layout")"
left=$(cd "$work" && ls -A | grep -vxE 'host\.out|host\.err|layout|layout\.tmp|victim' || true)
[ -z "$left" ] || fail "files left beside the layout: $left"
echo "the layout was written through the atomic writer"
