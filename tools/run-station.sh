#!/usr/bin/env bash
# Installs what is missing on a fresh Debian 12 machine, builds the station
# (Release) and starts QVT_Matrix on this desktop's X display. Arguments go
# to QVT_Matrix (for example -monitor 1 or -instance Lobby).
#
# The station fills its monitor with the video wall and listens for a
# management client on TCP port 5210; its data (configuration store, logs,
# crash reports) goes to the program folder unless XA_DATA_DIR names another.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh"
build="${XA_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
run-station: the station is built, but there is no X display (DISPLAY is not set).
QVT_Matrix shows its video wall on a monitor: start it from a desktop session
(X11, or Wayland with Xwayland). To see a live wall without a desktop, run
  tools/demo-wall.sh --screenshot wall.png
which starts the station with four cameras on an X server of its own.
TEXT
  exit 1
fi
exec "$build/bin/QVT_Matrix" "$@"
