#!/bin/sh
# CPU seconds (user + sys) to play a 10 s 1080p clip at its rate with each of VeVU's OpenGL
# renderers (straight into a native window, and in a QOpenGLWidget) and with the engine's own
# player (mpv --vo=gpu --gpu-sw), under one Xvfb with Mesa's software OpenGL and the same
# LP_NUM_THREADS, RUNS times in turn, and the ratios of each run.
# Usage: [WINDOW=WxH] [LP_NUM_THREADS=n] [RUNS=n] vevu/bench/renderer_cpu.sh BUILD_DIR
# (BUILD_DIR configured with -DKYR_BENCH=ON; the window defaults to 1280x720, RUNS to 3).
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
runs=${RUNS:-3}
echo "clip: 10 s 1920x1080 30 fps H.264 ($frames frames), window $window, LP_NUM_THREADS=$LP_NUM_THREADS"
# Renderer ids of VeVU/VideoRenderer.h: 2 draws straight into its window, 3 is the QOpenGLWidget.
run=1
while [ "$run" -le "$runs" ]; do
    direct=$(cpu "$player" "$clip" "$window" 2)
    direct_shown=$(sed -n 's/^frames shown: //p' "$work/out")
    widget=$(cpu "$player" "$clip" "$window" 3)
    widget_shown=$(sed -n 's/^frames shown: //p' "$work/out")
    peer=$(cpu mpv --no-config --vo=gpu --gpu-sw --ao=null --hwdec=no --geometry="$window" \
        --keep-open=no --msg-level=all=no,statusline=status \
        --term-status-msg='STATUS ${vo-drop-frame-count}\n' "$clip")
    peer_dropped=$(tr '\r' '\n' <"$work/out" | sed -n 's/.*STATUS \([0-9]*\).*/\1/p' | tail -n 1)
    echo "run $run:"
    echo "  VeVU gl (native window):     $direct, $direct_shown frames shown"
    echo "  VeVU opengl (QOpenGLWidget): $widget, $widget_shown frames shown"
    peer_shown=$((frames - ${peer_dropped:-0}))
    echo "  mpv --vo=gpu --gpu-sw:       $peer, $peer_shown frames shown"
    # Per frame shown too: a player that drops frames under load also spends less.
    awk -v d="${direct%% *}" -v w="${widget%% *}" -v b="${peer%% *}" -v ds="$direct_shown" \
        -v ws="$widget_shown" -v bs="$peer_shown" 'BEGIN {
        if (b <= 0 || ds <= 0 || ws <= 0 || bs <= 0) { print "  a player failed"; exit 1 }
        printf "  CPU ratio / mpv: gl %.2f, opengl %.2f; per frame shown: gl %.2f, opengl %.2f\n",
            d / b, w / b, (d / ds) / (b / bs), (w / ws) / (b / bs) }'
    run=$((run + 1))
done
