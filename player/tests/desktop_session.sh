#!/usr/bin/env bash
# Runs one command inside a desktop of its own: an Xvfb server (a free display chosen by the
# server itself), the openbox window manager and a private session bus. The command sees
# DISPLAY and DBUS_SESSION_BUS_ADDRESS; everything started here ends with it.
#   desktop_session.sh [--size WxH] COMMAND [ARGS...]
set -euo pipefail

size=1024x768
if [ "${1:-}" = "--size" ]; then
    size=$2
    shift 2
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || { echo "desktop_session: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

dbus-daemon --session --nofork --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/bus" ] && break
    sleep 0.1
done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# An empty configuration of its own: the defaults, nothing of the user's. openbox announces
# itself on the root window once it manages windows; on a loaded machine that can take a while,
# and a window manager that gave up is started once more.
echo '<openbox_config xmlns="http://openbox.org/3.4/rc"/>' >"$work/rc.xml"
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in 1 2; do
    openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    for _ in $(seq 300); do
        wm_ready && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
    done
    wm_ready && break
done
wm_ready || { echo "desktop_session: openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
set +e
"$@"
status=$?
exit "$status"
