#!/bin/sh
# Runs a program with the options of the sanitizer build (-DXA_SANITIZE=ON):
# the build makes this the launcher of every test, and the programs a test
# starts inherit the options. Options already in the environment come first,
# so ASAN_OPTIONS=... ctest ... can add to them.
#   sanitizer-env.sh [--preload LIBRARY] PROGRAM [ARGUMENTS...]
# --preload puts LIBRARY (the build's libxa_sanitizer_unload.so, see
# tools/sanitizer-unload.c) before every program's own libraries; AddressSanitizer
# then lets its runtime come second.
dir="$(cd "$(dirname "$0")" && pwd)"
preload=""
if [ "$1" = "--preload" ]; then
  if [ ! -f "$2" ]; then
    echo "sanitizer-env: $2 is missing (build the sanitizer build first)" >&2
    exit 2
  fi
  export LD_PRELOAD="$2${LD_PRELOAD:+ $LD_PRELOAD}"
  preload=":verify_asan_link_order=0"
  shift 2
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:suppressions=$dir/asan.supp${preload:-}"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$dir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
exec "$@"
