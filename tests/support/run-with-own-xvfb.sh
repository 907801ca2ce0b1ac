#!/usr/bin/env bash
# Runs a command with an X server of its own: tests that grab window contents
# must not share a display with other tests running in parallel, where
# another test's window could cover theirs. Xvfb picks a free display number
# itself (-displayfd), so parallel starts do not collide. -noreset: by
# default an X server resets when its last client disconnects and drops a
# connection that arrives meanwhile, so a program that opens a connection,
# closes it and opens the next (Qt's xcb platform does) could be refused.
set -uo pipefail
dir="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" >/dev/null 2>&1 &
pid=$!
if ! read -r -t 30 number < "$dir/display"; then
  echo "run-with-own-xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
exit $status
