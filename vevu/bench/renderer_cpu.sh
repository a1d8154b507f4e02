#!/bin/sh
# CPU seconds (user + sys) to play a 10 s 1080p clip at its rate with VeVU's OpenGL renderer
# and with the engine's own player (mpv --vo=gpu --gpu-sw), under one Xvfb with Mesa's
# software OpenGL and the same LP_NUM_THREADS, and their ratio.
# Usage: [WINDOW=WxH] [LP_NUM_THREADS=n] vevu/bench/renderer_cpu.sh BUILD_DIR
# (BUILD_DIR configured with -DKYR_BENCH=ON; the window defaults to 1280x720).
set -eu
build=${1:?usage: renderer_cpu.sh BUILD_DIR}
player=$build/vevu/bench/renderer_cpu_player
[ -x "$player" ] || { echo "build $player first (cmake -DKYR_BENCH=ON)" >&2; exit 2; }
command -v mpv >/dev/null || { echo "mpv is missing (scripts/setup)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

clip=$work/clip1080.mp4
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=s=1920x1080:r=30:d=10" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip"

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
while [ ! -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
display=:$(cat "$work/display")

export DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export QT_QPA_PLATFORM=xcb VEVU_LOG=critical
window=${WINDOW:-1280x720}

# Prints "user+sys" CPU seconds and the wall-clock seconds of a command run to its end; its
# output goes to $work/out.
cpu() {
    /usr/bin/env time -f "%U %S %e" -o "$work/time" "$@" >"$work/out" 2>&1
    awk '{ printf "%.2f s CPU in %.1f s", $1 + $2, $3 }' "$work/time"
}

frames=300
ours=$(cpu "$player" "$clip" "$window")
ours_shown=$(sed -n 's/^frames shown: //p' "$work/out")
peer=$(cpu mpv --no-config --vo=gpu --gpu-sw --ao=null --hwdec=no --geometry="$window" \
    --keep-open=no --msg-level=all=no,statusline=status --term-status-msg='STATUS ${vo-drop-frame-count}\n' "$clip")
peer_dropped=$(tr '\r' '\n' <"$work/out" | sed -n 's/.*STATUS \([0-9]*\).*/\1/p' | tail -n 1)
echo "clip: 10 s 1920x1080 30 fps H.264 ($frames frames), window $window, LP_NUM_THREADS=$LP_NUM_THREADS"
echo "VeVU OpenGL renderer: $ours, $ours_shown frames shown"
echo "mpv --vo=gpu --gpu-sw: $peer, $((frames - ${peer_dropped:-0})) frames shown"
awk -v a="${ours%% *}" -v b="${peer%% *}" 'BEGIN { printf "CPU ratio VeVU / mpv: %.2f\n", a / b }'
