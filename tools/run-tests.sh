#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: installs what is missing,
# builds, and runs every test headless (offscreen Qt; Xvfb for the tests that
# need a real X display). Extra arguments go to ctest (for example -R name).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh"

export QT_QPA_PLATFORM=offscreen
build="${XA_BUILD_DIR:-$root/build}"
jobs="${XA_TEST_JOBS:-$(nproc)}"
# xvfb-run gives the suite its own X display; tests that need none ignore it.
# -noreset keeps the server from resetting whenever its last client goes,
# which drops a test's connection that arrives during the reset.
exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" </dev/null
