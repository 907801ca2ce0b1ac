#!/bin/sh
# Runs a program with the options of the sanitizer build (-DXA_SANITIZE=ON):
# the build makes this the launcher of every test, and the programs a test
# starts inherit the options. Options already in the environment come first,
# so ASAN_OPTIONS=... ctest ... can add to them.
dir="$(cd "$(dirname "$0")" && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$dir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
exec "$@"
