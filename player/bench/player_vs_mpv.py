#!/usr/bin/env python3
"""The player against mpv on the same generated clips under one Xvfb, in one run.

Prints medians of several runs and the ratios player / mpv of:
  - CPU seconds (user + sys) playing a 30 s 1080p H.264 clip to its end: the OpenGL renderer
    (-vo gl) against mpv --vo=gpu --gpu-sw, the QPainter renderer (-vo qt) against mpv --vo=x11;
  - start-up to the first displayed frame;
  - seek latency, request to the first new frame shown, accurate and key-frame seeks, over
    random seeks of a fixed seed, both players paused;
  - peak RSS (from the CPU runs);
  - start-up measured cold (a fresh home each run) and warm (one home kept for all the runs of
    a side, after a first run that is not counted);
  - peak RSS of a 1080p .kyr stream (versions 1.1 and 2.1, made at set-up by the built kyr tool)
    against the same clip as H.264, both played to the end by the player.

Both players get audio output null, software decoding, Mesa's software OpenGL with the same
LP_NUM_THREADS, the same picture area and a home of their own (HOME and the XDG folders point
into a temporary folder created for each run, so no user setting or history is read or written).
The player is reached over a private session bus, mpv through its JSON IPC socket; key-frame
seeks go to both engines' JSON IPC (the player's -engine-ipc socket in its runtime folder).

The machine should be quiet: pin the whole run to a few cores (taskset -c 8-13 ...; the children
inherit the set) and compare the pairs only within one run. The load is printed before and after.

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
KYR_SECONDS = 10
KYR_FPS = 25  # the rate the player gives .kyr streams
WIDTH, HEIGHT = 1280, 720
PLAYER_IPC = "bench-engine.sock"

PLAYER_FIRST_FRAME = re.compile(r"first frame shown at (\d+\.\d+) ms \(picture area (\d+)x(\d+)\)")
PLAYER_SEEK_FRAME = re.compile(r"frame after seek shown at (\d+\.\d+) ms")
# mpv's own moment for a picture on the screen: its player core prints this (verbose level)
# right after its video output reported the first picture after a (re)start as displayed,
# which is the first picture of a playback and the first picture after each seek. The player's
# lines name the moment the X server had the new picture (its window's pixels were sent and a
# request sent after them was answered), as mpv's output waits for its image to reach the
# server, so both measure up to the same event. mpv's line is timed when it arrives through the pipe (well under a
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
        self.only = set()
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

    def make_kyr_clips(self):
        # One 1080p clip three ways: H.264 and .kyr streams of versions 1.1 and 2.1 made by the
        # kyr tool of this build from the same pictures.
        kyr = os.path.join(self.args.build, "libkyr", "tools", "kyr")
        if not os.access(kyr, os.X_OK):
            fail("no %s: build the kyr tool (cmake --build %s --target kyr_cli)"
                 % (kyr, self.args.build))
        y4m = os.path.join(self.work, "kyr1080.y4m")
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                        "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=%d:d=%d"
                        % (KYR_FPS, KYR_SECONDS), "-pix_fmt", "yuv420p", y4m], check=True)
        self.kyr_clips = {"H.264": os.path.join(self.work, "kyr1080.mp4")}
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", y4m,
                        "-c:v", "libx264", "-preset", "veryfast", "-g", str(2 * KYR_FPS),
                        "-pix_fmt", "yuv420p", self.kyr_clips["H.264"]], check=True)
        for version in ("1.1", "2.1"):
            out = os.path.join(self.work, "kyr1080-%s.kyr" % version)
            subprocess.run([kyr, "encode", "-v", version, y4m, out], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.kyr_clips["kyr " + version] = out
        os.remove(y4m)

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
        if "kyr" in self.only:
            self.make_kyr_clips()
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

    def run_env(self, home=None):
        """The environment of one run, with an empty home of its own (or the given one kept)."""
        self.home_serial += 1
        home = home or os.path.join(self.work, "home%d" % self.home_serial)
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

    def player_argv(self, vo, extra=(), clip=None):
        width, height = self.player_size
        return ([self.player, "-vo", vo, "-ao", "null", "-vd", "FFmpeg", "-logfile", "",
                 "-log", "warning", "-x", "0", "-y", "0", "-width", str(width),
                 "-height", str(height)] + list(extra) + ["-f", clip or self.clip])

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

    def cpu_player(self, vo, clip=None, seconds=CLIP_SECONDS):
        env = self.run_env()
        mon = self.monitor(env)
        time_file = os.path.join(self.work, "time")
        run = Process(self.player_argv(vo, clip=clip), env, time_file)
        try:
            index, playing, _ = mon.wait_line(re.compile(r'variant\s+string "Playing"'))
            _, stopped, _ = mon.wait_line(re.compile(r'variant\s+string "Stopped"'), index,
                                          timeout=seconds * 4)
            if stopped - playing < seconds * 0.95:
                fail("the player stopped after %.1f s of the %d s clip:\n%s"
                     % (stopped - playing, seconds, run.text()[-2000:]))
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

    def startup_player(self, vo, home=None):
        env = self.run_env(home)
        run = Process(self.player_argv(vo), env)
        try:
            _, _, match = run.wait_line(PLAYER_FIRST_FRAME)
            return float(match.group(1)) - run.started * 1000.0
        finally:
            run.stop()

    def startup_mpv(self, vo, home=None):
        env = self.run_env(home)
        run = Process(self.mpv_argv(vo, ["--msg-level=all=warn,cplayer=v"]), env)
        try:
            _, arrived, _ = run.wait_line(MPV_FRAME_SHOWN)
            return (arrived - run.started) * 1000.0
        finally:
            run.stop()

    def seek_targets(self):
        rng = random.Random(self.args.seed)
        return [rng.uniform(1.0, CLIP_SECONDS - 2.0) for _ in range(self.args.seeks)]

    def seeks_player_ipc(self, vo, kind):
        # Media-player clients cannot choose the seek kind (the player seeks key frames only
        # while an arrow key repeats): the engine's own IPC takes mpv's command.
        env = self.run_env()
        path = os.path.join(env["XDG_RUNTIME_DIR"], PLAYER_IPC)
        run = Process(self.player_argv(vo, ["-engine-ipc", PLAYER_IPC]), env)
        latencies = []
        try:
            index, _, _ = run.wait_line(PLAYER_FIRST_FRAME)
            ipc = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            ipc.connect(path)
            ipc.sendall(b'{"command": ["set_property", "pause", true]}\n')
            time.sleep(0.3)
            for target in self.seek_targets():
                command = json.dumps({"command": ["seek", "%.6f" % target, kind]}) + "\n"
                requested = time.monotonic()
                ipc.sendall(command.encode())
                index, _, shown = run.wait_line(PLAYER_SEEK_FRAME, index + 1, timeout=20)
                latencies.append(float(shown.group(1)) - requested * 1000.0)
                time.sleep(0.1)
            ipc.close()
        finally:
            run.stop()
        return latencies

    def seeks_player(self, vo, keyframes):
        if keyframes:
            return self.seeks_player_ipc(vo, "absolute+keyframes")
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


# name, -vo, mpv's video output, its name, goals: CPU, start-up, peak RSS
PAIRS = [
    ("OpenGL", "gl", ["--vo=gpu", "--gpu-sw"], "mpv --vo=gpu --gpu-sw", 1.1, 1.15, 1.1),
    ("QPainter", "qt", ["--vo=x11"], "mpv --vo=x11", 1.1, 1.15, 1.2),
]
SEEK_GOAL = 1.1
KYR_RSS_GOAL = 1.2


class Table:
    """The rows of the closing summary, each a ratio measured in this run."""

    def __init__(self):
        self.rows = []

    def add(self, what, ours, theirs, goal, unit):
        self.rows.append((what, ours, theirs, goal, unit))
        print("%s: %.1f %s against %.1f %s: ratio %s (goal <= %.2fx)"
              % (what, ours, unit, theirs, unit, ratio(ours, theirs), goal))
        sys.stdout.flush()

    def print(self):
        print("\n== summary (player / peer, this run)")
        width = max(len(row[0]) for row in self.rows) if self.rows else 0
        for what, ours, theirs, goal, _ in self.rows:
            value = ours / theirs if theirs else float("nan")
            print("%-*s  %6s  goal <= %.2fx  %s" % (width, what, ratio(ours, theirs), goal,
                                                  "met" if value <= goal else "NOT met"))


def machine_state():
    load = os.getloadavg()
    return "load %.1f/%.1f/%.1f on %d cores, this run may use %d" % (
        load[0], load[1], load[2], os.cpu_count(), len(os.sched_getaffinity(0)))


def measure_pair(bench, args, only, table, pair):
    name, vo, mpv_vo, mpv_name, cpu_goal, startup_goal, rss_goal = pair
    print("\n== player -vo %s (%s renderer) against %s" % (vo, name, mpv_name))
    if "cpu" in only:
        ours, theirs = alternate(args.runs, lambda: bench.cpu_player(vo),
                                 lambda: bench.cpu_mpv(mpv_vo))
        print("frames dropped by mpv: %s" % [d for _, _, d in theirs])
        table.add("%s CPU to the end (median of %d)" % (vo, args.runs),
                  median([c for c, _ in ours]), median([c for c, _, _ in theirs]), cpu_goal, "s")
        table.add("%s peak RSS (median of %d)" % (vo, args.runs),
                  median([r for _, r in ours]), median([r for _, r, _ in theirs]), rss_goal,
                  "MiB")
    if "startup" in only:
        ours, theirs = alternate(args.startups, lambda: bench.startup_player(vo),
                                 lambda: bench.startup_mpv(mpv_vo))
        table.add("%s start-up to first frame, cold (median of %d)" % (vo, args.startups),
                  median(ours), median(theirs), startup_goal, "ms")
        # Warm: the same home for every run of a side, filled by a first run left out.
        homes = [os.path.join(bench.work, "warm-%s-%s" % (vo, side)) for side in ("p", "m")]
        bench.startup_player(vo, homes[0])
        bench.startup_mpv(mpv_vo, homes[1])
        ours, theirs = alternate(args.startups, lambda: bench.startup_player(vo, homes[0]),
                                 lambda: bench.startup_mpv(mpv_vo, homes[1]))
        table.add("%s start-up to first frame, warm (median of %d)" % (vo, args.startups),
                  median(ours), median(theirs), startup_goal, "ms")
    if "seek" in only:
        for keyframes in (False, True):
            kind = "key-frame" if keyframes else "accurate"
            ours = bench.seeks_player(vo, keyframes)
            theirs = bench.seeks_mpv(mpv_vo, keyframes)
            table.add("%s %s seek, paused (median of %d)" % (vo, kind, args.seeks),
                      median(ours), median(theirs), SEEK_GOAL, "ms")


def measure_kyr(bench, args, table):
    vo = args.kyr_renderer
    print("\n== 1080p %d fps, %d s: .kyr streams against the same clip as H.264, player -vo %s"
          % (KYR_FPS, KYR_SECONDS, vo))
    names = list(bench.kyr_clips)
    rss = {name: [] for name in names}
    for _ in range(args.runs):
        for name in names:
            _, peak = bench.cpu_player(vo, bench.kyr_clips[name], KYR_SECONDS)
            rss[name].append(peak)
    print("peak RSS runs (MiB): %s" % {name: ["%.0f" % r for r in rss[name]] for name in names})
    for name in names[1:]:
        table.add("%s stream peak RSS vs H.264 (median of %d)" % (name, args.runs),
                  median(rss[name]), median(rss["H.264"]), KYR_RSS_GOAL, "MiB")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="build folder with player/player")
    parser.add_argument("--runs", type=int, default=3, help="runs of each CPU and kyr measurement")
    parser.add_argument("--startups", type=int, default=7, help="runs of each start-up")
    parser.add_argument("--seeks", type=int, default=20, help="seeks of each kind")
    parser.add_argument("--seed", type=int, default=15)
    parser.add_argument("--lp-threads", type=int,
                        default=int(os.environ.get("LP_NUM_THREADS", "2")))
    parser.add_argument("--only", choices=["cpu", "startup", "seek", "kyr"], action="append",
                        help="measure only these (repeatable)")
    parser.add_argument("--renderer", choices=["gl", "qt"], action="append",
                        help="only these player renderers (repeatable)")
    parser.add_argument("--kyr-renderer", choices=["gl", "qt"], default="gl",
                        help="the player renderer of the .kyr rows")
    args = parser.parse_args()
    only = set(args.only or ["cpu", "startup", "seek", "kyr"])
    pairs = [p for p in PAIRS if not args.renderer or p[1] in args.renderer]

    bench = Bench(args)
    bench.only = only
    table = Table()
    try:
        print("machine before: " + machine_state())
        bench.set_up()
        bench.calibrate_player_size()
        print("clip: %d s 1920x1080 30 fps H.264 + AAC, picture area %dx%d (player window %dx%d),"
              " LP_NUM_THREADS=%d, audio output null" % (CLIP_SECONDS, WIDTH, HEIGHT,
                                                         *bench.player_size, args.lp_threads))
        sys.stdout.flush()
        for pair in pairs:
            if only & {"cpu", "startup", "seek"}:
                measure_pair(bench, args, only, table, pair)
        if "kyr" in only:
            measure_kyr(bench, args, table)
        print("\nmachine after: " + machine_state())
        table.print()
    finally:
        bench.tear_down()


if __name__ == "__main__":
    main()
