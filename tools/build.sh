#!/usr/bin/env bash
# Configures and builds the tree in build/ (Release, Ninja). Extra arguments go
# to cmake --build (for example a --target).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XA_BUILD_DIR:-$root/build}"
jobs="${XA_JOBS:-$(nproc)}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j "$jobs" "$@"
