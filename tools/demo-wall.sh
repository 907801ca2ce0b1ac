#!/usr/bin/env bash
# A live video wall in one step: installs what is missing, builds, makes four
# camera clips with ffmpeg, serves each from a fake XASP recording server on
# this machine, starts the station and shows the four cameras on a 2 x 2 wall
# through the station's XAMX/1.0 command port, as a management client would.
#
#   tools/demo-wall.sh                      # on a desktop; Ctrl+C ends it
#   tools/demo-wall.sh --screenshot wall.png [--seconds N]
#                                           # grabs the wall after N seconds
#                                           # (default 8) and ends; without a
#                                           # display it runs on its own Xvfb
#
# The station keeps its data and settings in a temporary folder and listens
# on its default command port 5210, which must be free.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
screenshot=""
seconds=8
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) screenshot="$(realpath -m "$2")"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "usage: tools/demo-wall.sh [--screenshot FILE.png [--seconds N]]" >&2; exit 64 ;;
  esac
done

if [ -z "${XA_DEMO_INNER:-}" ]; then
  "$root/tools/setup.sh"
  "$root/tools/build.sh"
  if [ -z "${DISPLAY:-}" ]; then
    if [ -z "$screenshot" ]; then
      echo "demo-wall: no X display; run it on a desktop, or with --screenshot FILE.png" >&2
      exit 1
    fi
    exec env XA_DEMO_INNER=1 "$root/tests/support/run-with-own-xvfb.sh" "$0" --screenshot "$screenshot" \
      --seconds "$seconds"
  fi
fi

bin="${XA_BUILD_DIR:-$root/build}/bin"
port=5210
work="$(mktemp -d)"
pids=()  # a negative entry names a process group: the job and all it started
cleanup() {
  for pid in "${pids[@]}"; do kill -- "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Four cameras of 960 x 540, each a different ffmpeg test source.
sources=(
  "testsrc2=s=960x540:r=25"
  "smptehdbars=s=960x540:r=25"
  "mandelbrot=s=960x540:r=25"
  "gradients=s=960x540:r=25:speed=0.02"
)
names=(Entrance Parking Lobby Garden)
for i in 0 1 2 3; do
  ffmpeg -v error -y -f lavfi -i "${sources[$i]}" -t 20 -pix_fmt yuv420p -c:v libx264 -preset veryfast \
    -bf 0 -g 25 "$work/camera$i.h264"
done

# One recording server per camera; each prints "port N" once it listens.
server_ports=()
for i in 0 1 2 3; do
  mkfifo "$work/server$i.out"
  "$bin/fake_xasp_server" --file "$work/camera$i.h264" --fps 25 --address "127.0.0.$((i + 2))" \
    > "$work/server$i.out" 2> "$work/server$i.log" &
  pids+=($!)
  exec {fd}< "$work/server$i.out"
  if ! read -r -t 30 line <&"$fd" || [ "${line#port }" = "$line" ]; then
    echo "demo-wall: the recording server of camera $((i + 1)) did not start" >&2
    exit 1
  fi
  server_ports+=("${line#port }")
done

# The station, in a data folder of its own.
if nc -z 127.0.0.1 "$port" 2>/dev/null; then
  echo "demo-wall: port $port is taken (is another station running?); the demo station needs it" >&2
  exit 1
fi
mkdir -p "$work/data" "$work/settings"
XA_DATA_DIR="$work/data" XA_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=xcb \
  "$bin/QVT_Matrix" > "$work/station.log" 2>&1 &
station=$!
pids+=($station)
listening=""
for _ in $(seq 200); do
  grep -q "matrix server listening on port" "$work/station.log" 2>/dev/null && { listening=1; break; }
  kill -0 "$station" 2>/dev/null || { cat "$work/station.log" >&2; exit 1; }
  sleep 0.1
done
if [ -z "$listening" ]; then
  echo "demo-wall: the station could not listen on port $port (is another station running?)" >&2
  exit 1
fi

xamx() { "$bin/xamxclient" -p "$port" "$@"; }
session="$(xamx LOGIN ClientVersion=3.1.0.12 | sed -n 's/^UserSessionNo: \([0-9A-Za-z]*\).*/\1/p' | tr -d '\r')"
if [ -z "$session" ]; then
  echo "demo-wall: the station on port $port did not log the demo in" >&2
  exit 1
fi
xamx CHANGEGRID "UserSessionNo=$session" GridType=1 > /dev/null
# Captions as an operator would set them: date and time, names, type and
# bit rate, in a larger bold font.
xamx SETOPTION "UserSessionNo=$session" OSDShowDate=1 OSDShowTime=1 DisplayCameraBitrate=1 DisplayCameraType=1 \
  Cam-FontSize=16 Cam-Bold=1 Cam-Edge=1 > /dev/null || true
for i in 0 1 2 3; do
  xamx SHOW "UserSessionNo=$session" "Url=xasp://127.0.0.$((i + 2))/live/1" "Port=${server_ports[$i]}" \
    "ServerName=Site$((i + 1))" "CameraName=${names[$i]}" CameraType=H.264 \
    "DeviceUniqueID=Site$((i + 1));0;1;" ServerUName=admin ServerPass=admin GridType=1 "GridIndex=$i" > /dev/null
done
echo "demo-wall: four cameras on the wall (station on port $port, session $session)"
# A management client that stays quiet for 60 s loses its session and the
# wall is reset: keep it alive. The loop runs in a process group of its own
# (job control on while it starts), so that the end of the demo takes its
# sleep and a PING under way with it rather than leaving them behind.
set -m
( while sleep 20; do xamx PING "UserSessionNo=$session" > /dev/null 2>&1 || true; done ) &
set +m
pids+=("-$!")

if [ -n "$screenshot" ]; then
  sleep "$seconds"
  import -window root "$screenshot"
  echo "demo-wall: wall grabbed into $screenshot"
  xamx LOGOUT "UserSessionNo=$session" > /dev/null || true
  exit 0
fi
echo "demo-wall: Ctrl+C ends the demo"
wait "$station"
