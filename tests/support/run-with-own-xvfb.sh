#!/usr/bin/env bash
# Runs a command with an X server of its own: tests that grab window contents
# must not share a display with other tests running in parallel, where
# another test's window could cover theirs. Xvfb picks a free display number
# itself (-displayfd), so parallel starts do not collide.
set -uo pipefail
dir="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
pid=$!
if ! read -r -t 30 number < "$dir/display"; then
  echo "run-with-own-xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
exit $status
