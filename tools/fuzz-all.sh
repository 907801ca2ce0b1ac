#!/usr/bin/env bash
# Builds every libFuzzer target (clang, -DXA_FUZZ=ON, folder build-fuzz) and
# runs each for a while from its seed corpus (tests/fuzz/corpus/<name>).
#
#   tools/fuzz-all.sh [seconds per target (60)] [target names...]
#
# XA_FUZZ_BUILD_DIR (default build-fuzz) is the build folder, XA_JOBS the
# build jobs and the targets run at once (default 3). The seeds stay as they
# are: what a run finds lands in <build>/fuzz-corpus/<name>, a crash or leak
# in <build>/fuzz-findings/<name>/ with the fuzzer's output beside it
# (<name>.log). Exit status 1 when any target found something or did not run.
# The targets run under tools/sanitizer-env.sh, with the options of the tests
# (the sanitizers let through what tools/asan.supp and tools/lsan.supp list).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${XA_JOBS:-3}"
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
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target "${targets[@]/%/_fuzzer}"

run_one() {
  local name="$1" build="$2" root="$3" seconds="$4"
  local work="$build/fuzz-corpus/$name" findings="$build/fuzz-findings/$name"
  mkdir -p "$work" "$findings"
  if "$root/tools/sanitizer-env.sh" \
     "$build/bin/${name}_fuzzer" "$work" "$root/tests/fuzz/corpus/$name" \
       -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
       > "$build/fuzz-findings/$name.log" 2>&1; then
    echo "$name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz-findings/$name.log" | awk '{print $2}') runs, nothing found"
  else
    echo "$name: FOUND SOMETHING (see $build/fuzz-findings/$name.log)"
    return 1
  fi
}
export -f run_one
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$root" "$seconds" || status=1
exit $status
