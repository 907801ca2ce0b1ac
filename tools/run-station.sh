#!/usr/bin/env bash
# Builds the station (Release) on a fresh Debian 12 machine and starts it.
# Arguments go to QVT_Matrix (for example -monitor 1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh"
build="${XA_BUILD_DIR:-$root/build}"
if [ ! -x "$build/bin/QVT_Matrix" ]; then
  echo "run-station: the station program QVT_Matrix is not built yet in this version; nothing to start." >&2
  exit 1
fi
exec "$build/bin/QVT_Matrix" "$@"
