#!/usr/bin/env bash
# Measures the station's wall as docs/performance.md reports it: 4 and 16
# cells of 1080p25, 16, 32 and 64 cells of 720p25, 64 of 360p25, and 64 of
# 720p25 beside three and beside four competing ffmpeg decodes, each over
# 30 s while `ffmpeg -threads 1` decodes the same clip at the same time
# (station_benchmark's CpuPerStream); and 64 cells of 720p25 alone, without
# that reference decode (ticks, drawn share and memory; no cost against
# ffmpeg).
# Prints one table of the figures and one of the station's processor time per
# thread group. Takes about eleven minutes; run it on an otherwise idle
# machine.
#
#   tools/wall-measure.sh                  all nine cases
#   tools/wall-measure.sh 'CpuPerStream/64/720/0'   the cases matching a filter
#
# Environment: XA_BUILD_DIR (default build/), XA_BENCH_WINDOW_S (default 30),
# XA_KEEP_RAISED_RENDER=1 to leave the station the right to raise its render
# thread (by default a root run drops that right, so that the render thread
# runs at normal priority, as it does after its first 180 s and always for a
# user without that right). The raw results stay in $XA_MEASURE_JSON (default
# /tmp/wall-measure.json).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${XA_BUILD_DIR:-$root/build}"
filter="${1:-CpuPerStream}"
json="${XA_MEASURE_JSON:-/tmp/wall-measure.json}"
benchmark="$build/bin/station_benchmark"
if [ ! -x "$benchmark" ]; then
  echo "wall-measure: $benchmark is missing; build it: cmake --build $build --target station_benchmark QVT_Matrix" >&2
  exit 1
fi

run=("$benchmark" "--benchmark_filter=$filter" "--benchmark_format=json" "--benchmark_out=$json"
     "--benchmark_out_format=json")
if [ "$(id -u)" = 0 ] && [ "${XA_KEEP_RAISED_RENDER:-0}" != 1 ]; then
  run=(setpriv --bounding-set=-sys_nice "${run[@]}")
fi
echo "wall-measure: load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors" >&2
"$root/tests/support/run-with-own-xvfb.sh" "${run[@]}" > /dev/null

python3 - "$json" <<'EOF'
import json
import sys

results = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if "ticks_per_s" in b]
if not results:
    sys.exit("wall-measure: no results (see the benchmark's error output)")

def case(b):
    cells, height, competing = b["name"].split("/")[1:4]
    if competing == "-1":
        return f"{cells} x {height}p alone"
    return f"{cells} x {height}p" + (f" + {competing} ffmpeg" if competing != "0" else "")

def against_ffmpeg(b):
    # The wall alone runs without the reference decode.
    if "vs_ffmpeg" not in b:
        return ("-", "-", "-")
    return (f"{b['ffmpeg_ms_per_picture']:.2f}",
            f"{b['station_ms_per_picture'] / b['ffmpeg_ms_per_picture']:.2f}", f"{b['vs_ffmpeg']:.2f}")

rows = [("case", "load", "ticks/s", "drawn %", "pane drawn %", "decoded/cell/s", "station ms/pic",
         "ffmpeg ms/pic", "station/ffmpeg", "vs_ffmpeg", "RSS MB")]
for b in results:
    rows.append((case(b), f"{b['load']:.1f}", f"{b['ticks_per_s']:.1f}", f"{b['drawn_pct']:.1f}",
                 f"{b['pane_drawn_min_pct']:.0f}-{b['pane_drawn_max_pct']:.0f}",
                 f"{b['decoded_per_cell_s']:.1f}", f"{b['station_ms_per_picture']:.2f}")
                + against_ffmpeg(b) + (f"{b['rss_mb']:.0f}",))

def table(rows):
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for r in rows:
        print("  ".join(c.rjust(w) for c, w in zip(r, widths)))

table(rows)
print()
groups = sorted({k[len("cores_"):] for b in results for k in b if k.startswith("cores_")})
groups = [g for g in groups if any(b.get("cores_" + g, 0) >= 0.005 for b in results)]
rows = [("cores",) + tuple(case(b) for b in results)]
for g in groups:
    rows.append((g,) + tuple(f"{b.get('cores_' + g, 0):.3f}" for b in results))
table(rows)
EOF
