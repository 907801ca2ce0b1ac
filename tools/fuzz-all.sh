#!/usr/bin/env bash
# Builds every libFuzzer target (clang, -DXA_FUZZ=ON, folder build-fuzz) and
# runs each for a while from its seed corpus (tests/fuzz/corpus/<name>).
#
#   tools/fuzz-all.sh [seconds per target (60)] [target names...]
#
# XA_FUZZ_BUILD_DIR (default build-fuzz) is the build folder, XA_JOBS the
# build jobs and the targets run at once (default 3). The seeds stay as they
# are: what a run finds lands in <build>/fuzz-corpus/<name>, a crash, leak,
# time-out or out-of-memory input in <build>/fuzz-findings/<name>/ with the
# fuzzer's output beside it (<name>.log). An input that runs longer than
# XA_FUZZ_INPUT_SECONDS (default 60) is a time-out.
# One line per target: its executions and what it found. Exit status 0 when
# every target ran without a finding, 1 when any target found something,
# 2 when a target could not run (no finding, but no fuzzing either).
# The targets run under tools/sanitizer-env.sh, with the options of the tests
# (the sanitizers let through what tools/asan.supp and tools/lsan.supp list).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${XA_JOBS:-3}"
input_seconds="${XA_FUZZ_INPUT_SECONDS:-60}"
seconds="${1:-60}"
shift || true

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DXA_FUZZ=ON \
    -DXA_BUILD_BENCHMARKS=OFF
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^bin\/\([a-z0-9_]*\)_fuzzer: .*/\1/p' | sort -u)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build" >&2; exit 2; }
cmake --build "$build" -j "$jobs" --target "${targets[@]/%/_fuzzer}"

# Runs one target and writes its outcome to <build>/fuzz-findings/<name>.result:
# "ok", "found" or "not-run", then its report line.
run_one() {
  local name="$1" build="$2" root="$3" seconds="$4" input_seconds="$5"
  local work="$build/fuzz-corpus/$name" findings="$build/fuzz-findings/$name"
  local log="$build/fuzz-findings/$name.log" result="$build/fuzz-findings/$name.result"
  mkdir -p "$work" "$findings"
  local status=0
  "$root/tools/sanitizer-env.sh" \
    "$build/bin/${name}_fuzzer" "$work" "$root/tests/fuzz/corpus/$name" \
      -max_total_time="$seconds" -timeout="$input_seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/" > "$log" 2>&1 || status=$?
  # Executions: the final count, else the last progress line (a run that
  # stopped on a finding may not print its final statistics).
  local runs
  runs="$(grep -a -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | awk '{print $2}')"
  if [ -z "$runs" ]; then
    runs="$(grep -a -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')"
  fi
  runs="${runs:-0}"
  # Every input libFuzzer kept as a finding; slow inputs are only noted.
  local artifacts=() slow=0 path
  while IFS= read -r path; do
    case "$(basename "$path")" in
      slow-unit-*) slow=$((slow + 1)) ;;
      *) artifacts+=("$path") ;;
    esac
  done < <(grep -a -o 'Test unit written to .*' "$log" | sed 's/^Test unit written to //')
  local line="$name: $runs executions, ${#artifacts[@]} findings"
  [ "$slow" -eq 0 ] || line+=", $slow slow inputs"
  if [ ${#artifacts[@]} -gt 0 ]; then
    line+=": ${artifacts[*]} (output in $log)"
    printf 'found\n%s\n' "$line" > "$result"
  elif [ "$status" -ne 0 ] || [ "$runs" -eq 0 ]; then
    line+="; the fuzzer ended with status $status without a finding, see $log"
    printf 'not-run\n%s\n' "$line" > "$result"
  else
    printf 'ok\n%s\n' "$line" > "$result"
  fi
  sed -n 2p "$result"
}
export -f run_one
mkdir -p "$build/fuzz-findings"
for name in "${targets[@]}"; do rm -f "$build/fuzz-findings/$name.result"; done
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$root" "$seconds" "$input_seconds" || true

found=0
not_run=0
for name in "${targets[@]}"; do
  case "$(head -n 1 "$build/fuzz-findings/$name.result" 2>/dev/null)" in
    ok) ;;
    found) found=$((found + 1)) ;;
    *) not_run=$((not_run + 1)) ;;
  esac
done
echo "${#targets[@]} targets, $seconds s each: $found with findings, $not_run did not run"
[ "$found" -eq 0 ] || exit 1
[ "$not_run" -eq 0 ] || exit 2
exit 0
