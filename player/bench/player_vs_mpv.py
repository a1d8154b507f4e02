#!/usr/bin/env python3
"""The player against mpv on the same generated clips under one Xvfb, in one run.

Prints medians of several runs and the ratios player / mpv of:
  - CPU seconds (user + sys) playing a 30 s 1080p H.264 clip to its end: the OpenGL renderer
    (-vo gl) against mpv --vo=gpu --gpu-sw, the QPainter renderer (-vo qt) against mpv --vo=x11;
  - start-up to the first displayed frame;
  - seek latency, request to the first new frame shown, accurate and key-frame seeks, over
    random seeks of a fixed seed, both players paused;
  - peak RSS (from the CPU runs).

Both players get audio output null, software decoding, Mesa's software OpenGL with the same
LP_NUM_THREADS, the same picture area and a home of their own (HOME and the XDG folders point
into a temporary folder created for each run, so no user setting or history is read or written).
The player is reached over a private session bus, mpv through its JSON IPC socket.

Usage: player/bench/player_vs_mpv.py [--build DIR] [--runs N] [--seeks N] [--seed N]
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

MPRIS_NAME = "org.mpris.MediaPlayer2.KYRPlayer"
MPRIS_PATH = "/org/mpris/MediaPlayer2"
MPRIS_PLAYER = "org.mpris.MediaPlayer2.Player"
CLIP_SECONDS = 30
WIDTH, HEIGHT = 1280, 720

PLAYER_FIRST_FRAME = re.compile(r"first frame shown at (\d+\.\d+) ms \(picture area (\d+)x(\d+)\)")
PLAYER_SEEK_FRAME = re.compile(r"frame after seek shown at (\d+\.\d+) ms")
# mpv's own moment for a picture on the screen: its player core prints this (verbose level)
# right after its video output reported the first picture after a (re)start as displayed,
# which is the first picture of a playback and the first picture after each seek. The player's
# lines name the moment its renderer finished drawing a new picture into its window (the
# window's pixels then go to the X server, as mpv's did before its line), so both measure up
# to the same event. mpv's line is timed when it arrives through the pipe (well under a
# millisecond later); the player's line carries its own CLOCK_MONOTONIC time, the clock of
# time.monotonic() here. Seek requests: mpv's is timed right before the script writes it to
# the IPC socket, the player's by dbus-monitor as the bus delivers it (wall clock, mapped to
# the monotonic clock), which leaves out the start of the dbus-send process.
MPV_FRAME_SHOWN = re.compile(r"first video frame after restart shown")
MONITOR_TIME = re.compile(r"^method call time=(\d+\.\d+) .*member=(SetPosition|Seek)\b")


def fail(text):
    raise SystemExit("player_vs_mpv: " + text)


class Process:
    """A child process whose merged output lines are collected with their arrival time."""

    def __init__(self, argv, env, time_file=None):
        if time_file:
            argv = ["/usr/bin/time", "-f", "%U %S %M %e", "-o", time_file] + argv
        self.lines = []
        self._cond = threading.Condition()
        self.started = time.monotonic()  # right before the fork and exec
        self.popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.popen.stdout:
            arrived = time.monotonic()
            with self._cond:
                self.lines.append((arrived, raw.decode("utf-8", "replace").rstrip("\n")))
                self._cond.notify_all()
        with self._cond:
            self._cond.notify_all()

    def wait_line(self, pattern, start=0, timeout=60.0):
        """The first line from index start that matches: (index, arrival, match)."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i in range(start, len(self.lines)):
                    match = pattern.search(self.lines[i][1])
                    if match:
                        return i, self.lines[i][0], match
                start = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0 or (self.popen.poll() is not None and not self._reader.is_alive()):
                    tail = "\n".join(text for _, text in self.lines[-15:])
                    fail("no line matching '%s' from %s:\n%s"
                         % (pattern.pattern, self.popen.args[0], tail))
                self._cond.wait(min(left, 0.5))

    def count(self, pattern):
        with self._cond:
            return sum(1 for _, text in self.lines if pattern.search(text))

    def text(self):
        with self._cond:
            return "\n".join(text for _, text in self.lines)

    def wait(self, timeout=120.0):
        code = self.popen.wait(timeout)
        self._reader.join(5)
        return code

    def stop(self):
        if self.popen.poll() is None:
            self.popen.send_signal(signal.SIGTERM)
            try:
                self.popen.wait(10)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
        self._reader.join(5)


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="player_vs_mpv.")
        self.children = []
        self.home_serial = 0
        self.base_env = None
        self.player_size = (WIDTH, HEIGHT)

    # ---- set-up -------------------------------------------------------------------------

    def make_clip(self):
        self.clip = os.path.join(self.work, "clip1080.mp4")
        # A key frame every 2 s, as common encodes have, so key-frame seeks land before the
        # target and accurate ones decode up to it.
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                        "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=%d" % CLIP_SECONDS,
                        "-f", "lavfi", "-i", "sine=f=440:d=%d" % CLIP_SECONDS,
                        "-c:v", "libx264", "-preset", "veryfast", "-g", "60",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", self.clip],
                       check=True)

    def start_display(self):
        # Xvfb picks a free display itself and writes its number once it accepts clients.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "1920x1080x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            fail("Xvfb did not start")
        return ":" + number

    def start_bus(self):
        address = "unix:path=" + os.path.join(self.work, "bus")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--address=" + address, "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.children.append(bus)
        printed = bus.stdout.readline().decode().strip()
        if not printed:
            fail("dbus-daemon did not start")
        return printed

    def set_up(self):
        build = self.args.build
        self.player = os.path.join(build, "player", "player")
        if not os.access(self.player, os.X_OK):
            fail("no %s: build the player first (cmake --build %s --target player)"
                 % (self.player, build))
        for tool in ("mpv", "ffmpeg", "Xvfb", "dbus-daemon", "dbus-send", "dbus-monitor",
                     "gdbus"):
            if not shutil.which(tool):
                fail(tool + " is missing (scripts/setup)")
        if not os.access("/usr/bin/time", os.X_OK):
            fail("/usr/bin/time is missing (scripts/setup)")
        self.make_clip()
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_", "DBUS_", "MPV_", "VEVU_"))}
        env.update({
            "DISPLAY": self.start_display(),
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "LP_NUM_THREADS": str(self.args.lp_threads),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LOGGING_TO_CONSOLE": "1",
            "LC_ALL": "C.UTF-8",
        })
        self.base_env = env
        env["DBUS_SESSION_BUS_ADDRESS"] = self.start_bus()

    def run_env(self):
        """The environment of one run, with an empty home of its own."""
        self.home_serial += 1
        home = os.path.join(self.work, "home%d" % self.home_serial)
        env = dict(self.base_env)
        for key, sub in (("HOME", ""), ("XDG_CONFIG_HOME", ".config"),
                         ("XDG_DATA_HOME", ".local/share"), ("XDG_CACHE_HOME", ".cache"),
                         ("XDG_RUNTIME_DIR", "runtime")):
            env[key] = os.path.join(home, sub)
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        return env

    def tear_down(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(10)
                except subprocess.TimeoutExpired:
                    child.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    # ---- the two players ----------------------------------------------------------------

    def player_argv(self, vo):
        width, height = self.player_size
        return [self.player, "-vo", vo, "-ao", "null", "-vd", "FFmpeg", "-logfile", "",
                "-log", "warning", "-x", "0", "-y", "0", "-width", str(width),
                "-height", str(height), "-f", self.clip]

    def mpv_argv(self, vo, extra=()):
        return (["mpv", "--no-config", "--ao=null", "--hwdec=no", "--keep-open=no",
                 "--geometry=%dx%d+0+0" % (WIDTH, HEIGHT)] + vo + list(extra) + [self.clip])

    def dbus_call(self, env, method, *args, interface=MPRIS_PLAYER):
        subprocess.run(["dbus-send", "--session", "--print-reply", "--type=method_call",
                        "--dest=" + MPRIS_NAME, MPRIS_PATH, interface + "." + method]
                       + list(args), env=env, check=True, stdout=subprocess.DEVNULL)

    def monitor(self, env):
        """dbus-monitor on the player's calls and property changes, once it listens."""
        mon = Process(["dbus-monitor", "--session",
                       "type='method_call',interface='%s'" % MPRIS_PLAYER,
                       "type='signal',interface='org.freedesktop.DBus.Properties'"], env)
        mon.wait_line(re.compile(r"member=NameLost"), timeout=10)
        return mon

    def calibrate_player_size(self):
        # The player's window holds the controls below the picture: size the window so that
        # the picture area is the size of mpv's window.
        env = self.run_env()
        run = Process(self.player_argv("qt"), env)
        try:
            _, _, match = run.wait_line(PLAYER_FIRST_FRAME)
        finally:
            run.stop()
        width, height = int(match.group(2)), int(match.group(3))
        self.player_size = (2 * WIDTH - width, 2 * HEIGHT - height)

    # ---- measurements -------------------------------------------------------------------

    def cpu_player(self, vo):
        env = self.run_env()
        mon = self.monitor(env)
        time_file = os.path.join(self.work, "time")
        run = Process(self.player_argv(vo), env, time_file)
        try:
            index, playing, _ = mon.wait_line(re.compile(r'variant\s+string "Playing"'))
            _, stopped, _ = mon.wait_line(re.compile(r'variant\s+string "Stopped"'), index,
                                          timeout=CLIP_SECONDS * 4)
            if stopped - playing < CLIP_SECONDS * 0.95:
                fail("the player stopped after %.1f s of the %d s clip:\n%s"
                     % (stopped - playing, CLIP_SECONDS, run.text()[-2000:]))
            # At the end of the media the player stays open: quit it as a user would.
            self.dbus_call(env, "Quit", interface="org.mpris.MediaPlayer2")
            if run.wait() != 0:
                fail("the player failed:\n" + run.text()[-2000:])
        finally:
            run.stop()
            mon.stop()
        return read_time(time_file)

    def cpu_mpv(self, vo):
        env = self.run_env()
        time_file = os.path.join(self.work, "time")
        run = Process(self.mpv_argv(vo, ["--msg-level=all=warn,cplayer=info,statusline=status",
                                         "--term-status-msg=STATUS ${vo-drop-frame-count}\\n"]),
                      env, time_file)
        code = run.wait(CLIP_SECONDS * 4)
        if code != 0 or "(End of file)" not in run.text():
            fail("mpv did not play to the end:\n" + run.text()[-2000:])
        dropped = re.findall(r"STATUS (\d+)", run.text().replace("\r", "\n"))
        cpu, rss = read_time(time_file)
        return cpu, rss, int(dropped[-1]) if dropped else 0

    def startup_player(self, vo):
        env = self.run_env()
        run = Process(self.player_argv(vo), env)
        try:
            _, _, match = run.wait_line(PLAYER_FIRST_FRAME)
            return float(match.group(1)) - run.started * 1000.0
        finally:
            run.stop()

    def startup_mpv(self, vo):
        env = self.run_env()
        run = Process(self.mpv_argv(vo, ["--msg-level=all=warn,cplayer=v"]), env)
        try:
            _, arrived, _ = run.wait_line(MPV_FRAME_SHOWN)
            return (arrived - run.started) * 1000.0
        finally:
            run.stop()

    def seek_targets(self):
        rng = random.Random(self.args.seed)
        return [rng.uniform(1.0, CLIP_SECONDS - 2.0) for _ in range(self.args.seeks)]

    def seeks_player(self, vo, keyframes):
        if keyframes:
            # Media-player clients cannot choose the seek kind: the player seeks with the kind
            # of the user's last gesture (accurate, key frames only while an arrow key repeats).
            return None
        env = self.run_env()
        mon = self.monitor(env)
        run = Process(self.player_argv(vo), env)
        latencies = []
        try:
            index, _, _ = run.wait_line(PLAYER_FIRST_FRAME)
            track = track_id(env)
            self.dbus_call(env, "Pause")
            mon.wait_line(re.compile(r'variant\s+string "Paused"'), timeout=10)
            time.sleep(0.3)
            wall_offset = wall_minus_monotonic()
            call_index = 0
            for target in self.seek_targets():
                self.dbus_call(env, "SetPosition", "objpath:" + track,
                               "int64:%d" % round(target * 1e6))
                call_index, _, call = mon.wait_line(MONITOR_TIME, call_index)
                call_index += 1
                index, _, shown = run.wait_line(PLAYER_SEEK_FRAME, index + 1, timeout=20)
                requested_ms = (float(call.group(1)) - wall_offset) * 1000.0
                latencies.append(float(shown.group(1)) - requested_ms)
                time.sleep(0.1)
        finally:
            run.stop()
            mon.stop()
        return latencies

    def seeks_mpv(self, vo, keyframes):
        env = self.run_env()
        path = os.path.join(self.work, "mpv%d.sock" % self.home_serial)
        run = Process(self.mpv_argv(vo, ["--msg-level=all=warn,cplayer=v",
                                         "--input-ipc-server=" + path]), env)
        latencies = []
        try:
            index, _, _ = run.wait_line(MPV_FRAME_SHOWN)
            ipc = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            ipc.connect(path)
            ipc.sendall(b'{"command": ["set_property", "pause", true]}\n')
            time.sleep(0.3)
            kind = "absolute+keyframes" if keyframes else "absolute+exact"
            for target in self.seek_targets():
                command = json.dumps({"command": ["seek", "%.6f" % target, kind]}) + "\n"
                requested = time.monotonic()
                ipc.sendall(command.encode())
                index, arrived, _ = run.wait_line(MPV_FRAME_SHOWN, index + 1, timeout=20)
                latencies.append((arrived - requested) * 1000.0)
                time.sleep(0.1)
            ipc.close()
        finally:
            run.stop()
        return latencies


def read_time(path):
    with open(path) as f:
        user, system, rss_kb, _ = f.read().split()[-4:]
    return float(user) + float(system), int(rss_kb) / 1024.0


def wall_minus_monotonic():
    """Offset of the wall clock (dbus-monitor's call times) to the monotonic clock, seconds."""
    best = None
    for _ in range(20):
        before = time.monotonic()
        wall = time.time()
        after = time.monotonic()
        if best is None or after - before < best[0]:
            best = (after - before, wall - (before + after) / 2)
    return best[1]


def track_id(env):
    out = subprocess.run(["gdbus", "call", "--session", "--dest", MPRIS_NAME, "--object-path",
                          MPRIS_PATH, "--method", "org.freedesktop.DBus.Properties.Get",
                          MPRIS_PLAYER, "Metadata"], env=env, check=True,
                         capture_output=True, text=True).stdout
    match = re.search(r"'mpris:trackid': <objectpath '([^']+)'>", out)
    if not match:
        fail("no track id in the player's metadata: " + out)
    return match.group(1)


def alternate(runs, ours, theirs):
    """Runs both measurements in turns, so that a busy moment of the machine hits both."""
    a, b = [], []
    for _ in range(runs):
        a.append(ours())
        b.append(theirs())
    return a, b


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(ours, theirs):
    return "%.2fx" % (ours / theirs) if theirs and ours == ours else "n/a"


PAIRS = [
    ("OpenGL", "gl", ["--vo=gpu", "--gpu-sw"], "mpv --vo=gpu --gpu-sw", 1.1),
    ("QPainter", "qt", ["--vo=x11"], "mpv --vo=x11", 1.1),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="build folder with player/player")
    parser.add_argument("--runs", type=int, default=3, help="runs of each CPU measurement")
    parser.add_argument("--startups", type=int, default=7, help="runs of each start-up")
    parser.add_argument("--seeks", type=int, default=20, help="seeks of each kind")
    parser.add_argument("--seed", type=int, default=15)
    parser.add_argument("--lp-threads", type=int,
                        default=int(os.environ.get("LP_NUM_THREADS", "2")))
    parser.add_argument("--only", choices=["cpu", "startup", "seek"], action="append",
                        help="measure only these (repeatable)")
    parser.add_argument("--renderer", choices=["gl", "qt"], action="append",
                        help="only these player renderers (repeatable)")
    args = parser.parse_args()
    only = set(args.only or ["cpu", "startup", "seek"])
    pairs = [p for p in PAIRS if not args.renderer or p[1] in args.renderer]

    bench = Bench(args)
    try:
        bench.set_up()
        bench.calibrate_player_size()
        print("clip: %d s 1920x1080 30 fps H.264 + AAC, picture area %dx%d (player window %dx%d),"
              " LP_NUM_THREADS=%d, audio output null" % (CLIP_SECONDS, WIDTH, HEIGHT,
                                                         *bench.player_size, args.lp_threads))
        sys.stdout.flush()
        for name, vo, mpv_vo, mpv_name, goal in pairs:
            print("\n== player -vo %s (%s renderer) against %s" % (vo, name, mpv_name))
            if "cpu" in only:
                ours, theirs = alternate(args.runs, lambda: bench.cpu_player(vo),
                                         lambda: bench.cpu_mpv(mpv_vo))
                cpu_a, cpu_b = median([c for c, _ in ours]), median([c for c, _, _ in theirs])
                rss_a, rss_b = median([r for _, r in ours]), median([r for _, r, _ in theirs])
                print("CPU to the end (median of %d): player %.2f s, mpv %.2f s"
                      " (frames dropped by mpv: %s): ratio %s (goal <= %.2fx)"
                      % (args.runs, cpu_a, cpu_b, [d for _, _, d in theirs],
                         ratio(cpu_a, cpu_b), goal))
                print("peak RSS (median): player %.0f MiB, mpv %.0f MiB: ratio %s (goal <= 1.30x)"
                      % (rss_a, rss_b, ratio(rss_a, rss_b)))
                sys.stdout.flush()
            if "startup" in only:
                ours, theirs = alternate(args.startups, lambda: bench.startup_player(vo),
                                         lambda: bench.startup_mpv(mpv_vo))
                print("start-up to first frame (median of %d): player %.1f ms, mpv %.1f ms:"
                      " ratio %s (goal <= 1.25x)" % (args.startups, median(ours), median(theirs),
                                                    ratio(median(ours), median(theirs))))
                sys.stdout.flush()
            if "seek" in only:
                for keyframes in (False, True):
                    kind = "key-frame" if keyframes else "accurate"
                    ours = bench.seeks_player(vo, keyframes)
                    theirs = bench.seeks_mpv(mpv_vo, keyframes)
                    if ours is None:
                        print("%s seek (median of %d, paused): player not measurable (its"
                              " media-player interface has no way to ask for key-frame seeks),"
                              " mpv %.1f ms" % (kind, args.seeks, median(theirs)))
                    else:
                        print("%s seek (median of %d, paused): player %.1f ms, mpv %.1f ms:"
                              " ratio %s (goal <= 1.10x)"
                              % (kind, args.seeks, median(ours), median(theirs),
                                 ratio(median(ours), median(theirs))))
                    sys.stdout.flush()
    finally:
        bench.tear_down()


if __name__ == "__main__":
    main()
