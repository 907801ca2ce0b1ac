#!/usr/bin/env bash
# Rebuilds the seed corpus of the headerparser fuzz target from ffmpeg-made
# streams: parameter sets and the start of the first slices, SEI removed, cut
# short so the seeds stay small. The folder also holds crafted headers that
# once broke a parser (their names say what they carry); they are kept by hand.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/corpus/headerparser"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

make() { # name size frames options bsf bytes
  ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "testsrc=size=$2:rate=25" -frames:v "$3" $4 "$tmp/raw"
  if [ -n "$5" ]; then
    ffmpeg -hide_banner -nostdin -loglevel error -y -i "$tmp/raw" -c copy -bsf:v "$5" -f "${4##* }" "$tmp/cut"
  else
    cp "$tmp/raw" "$tmp/cut"
  fi
  head -c "$6" "$tmp/cut" > "$out/$1"
}

make h264_cif_idr.bin 352x288 1 "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -f h264" "filter_units=remove_types=6" 160
make h264_interlaced.bin 720x576 1 "-pix_fmt yuv420p -c:v libx264 -x264-params interlaced=1 -f h264" "filter_units=remove_types=6" 120
make h264_yuv444_slices.bin 641x361 2 "-pix_fmt yuv444p -c:v libx264 -x264-params slices=2 -f h264" "filter_units=remove_types=6" 200
make h265_cif_idr.bin 352x288 1 "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=error -f hevc" "filter_units=remove_types=39" 200
make h265_temporal_ctu16.bin 352x288 1 "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=error:temporal-layers=1:ctu=16:slices=2 -f hevc" "filter_units=remove_types=39" 240
make h265_yuv444_window.bin 641x361 1 "-pix_fmt yuv444p -c:v libx265 -x265-params log-level=error -f hevc" "filter_units=remove_types=39" 200
make mpeg4_vol.bin 352x288 1 "-c:v mpeg4 -bf 1 -f m4v" "" 64
make jpeg_header.bin 641x361 1 "-c:v mjpeg -pix_fmt yuvj422p -f mjpeg" "" 700
