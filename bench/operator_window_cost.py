#!/usr/bin/env python3
"""Start-up time and processor cost of the real program under a virtual X display.

Starts build/vesperine under its own Xvfb and prints:
  - start-up: seconds from starting the program to its first drawn frame (a lit pixel of the
    main window read back from the X server);
  - idle: cores used per process while nothing changes;
  - live: cores used per process while streaming to a local RTMP receiver (ffmpeg -listen on
    127.0.0.1) and recording, as the program does with its "record with live" setting; then
    again with the logo and its pulsing LIVE badge shown, so the stream picture changes every tick.
Cores come from /proc (user + system time over wall time) for the program and each of its
child processes; the receiver is shown apart and is not part of the program's total.

With --cold-cache every start gets an empty cache folder (XDG_CACHE_HOME), so the OpenGL driver
finds none of the shader code it keeps there from earlier starts (a first start on a machine);
otherwise the starts use the user's cache as a daily start does. With --steps the program writes
when each step of its start ended (VESPERINE_START_TIMES) and the median of each step is printed.

Usage: bench/operator_window_cost.py [--program build/vesperine] [--seconds 10] [--runs 3]
                                     [--skip-live] [--skip-idle] [--cold-cache] [--steps]
Needs: Xvfb, xdotool, ffmpeg (the same packages the end-to-end tests use).
"""
import argparse
import ctypes
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


# ---- the virtual display ----------------------------------------------------------------

class Xvfb:
    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-br"],
            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        text = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not text.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                text += chunk
        self.display = ":" + text.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class XPixels:
    """Reads pixels of the root window (what the screen shows)."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def row_lit(self, y, width):
        """True when some pixel of row y (from x = 0) is not black."""
        image = self.x.XGetImage(self.dpy, self.root, 0, y, width, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return False
        try:
            for x in range(0, width, 8):
                if self.x.XGetPixel(image, x, 0) & 0xF0F0F0:
                    return True
            return False
        finally:
            # XDestroyImage is a macro: call the image's own destroy_image (offset 96 on 64-bit).
            destroy = ctypes.cast(image + 96, ctypes.POINTER(ctypes.c_void_p))[0]
            ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(destroy)(image)


# ---- processes and their cost ---------------------------------------------------------------

def proc_times(pid):
    """(name, user+system ticks) of one process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return name, int(fields[11]) + int(fields[12])


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                text = f.read()
        except OSError:
            continue
        parent = int(text[text.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        for child in children.get(current, []):
            found.append(child)
            todo.append(child)
    return found


def measure_cores(pids, seconds):
    """Cores per process over `seconds`: {pid: (name, cores)} for processes alive at both ends."""
    before = {pid: proc_times(pid) for pid in pids}
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    result = {}
    for pid, first in before.items():
        second = proc_times(pid)
        if first and second:
            result[pid] = (second[0], (second[1] - first[1]) / TICKS / wall)
    return result


def print_cores(title, program_pid, extra=None, seconds=10.0):
    pids = [program_pid] + descendants(program_pid) + ([extra.pid] if extra else [])
    cores = measure_cores(pids, seconds)
    total = 0.0
    print(f"{title}:")
    for pid in pids:
        if pid not in cores:
            continue
        name, value = cores[pid]
        label = "receiver (not counted)" if extra and pid == extra.pid else name
        if not (extra and pid == extra.pid):
            total += value
        print(f"  {label:<24} pid {pid:<7} {value:5.2f} cores")
    print(f"  {'program and children':<24} {'':<11} {total:5.2f} cores")
    return total


# ---- the program ------------------------------------------------------------------------------

def start_program(program, display, config, args, extra_env=None, stderr=subprocess.DEVNULL):
    env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=config, **(extra_env or {}))
    return subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=stderr)


def stop_program(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_first_frame(pixels, start, limit=120.0):
    """Seconds from `start` to the first lit pixel of the main window's top bar (nan: none)."""
    while time.monotonic() - start < limit:
        if pixels.row_lit(30, 1000):
            return time.monotonic() - start
        time.sleep(0.005)
    return float("nan")


def startup_time(program, display, pixels, config, cold_cache, steps):
    """Seconds to the first drawn frame of a `--fresh` start, and the program's own step times
    ({step: ms}, with `steps`)."""
    extra_env = {}
    if cold_cache:
        extra_env["XDG_CACHE_HOME"] = os.path.join(config, "cache")
    if steps:
        extra_env["VESPERINE_START_TIMES"] = "1"
    log_path = os.path.join(config + "-stderr.txt")
    os.makedirs(os.path.dirname(log_path), exist_ok=True)
    with open(log_path, "w") as log:
        start = time.monotonic()
        process = start_program(program, display, config, ["--fresh"], extra_env,
                                log if steps else subprocess.DEVNULL)
        try:
            seconds = wait_first_frame(pixels, start)
            if steps:
                time.sleep(1.0)  # the steps after the first frame
        finally:
            stop_program(process)
            # The next start must see a black screen again.
            while pixels.row_lit(30, 1000):
                time.sleep(0.05)
    found = {}
    with open(log_path) as log:
        for line in log:
            # "start: <ms> ms <thread> <step>"
            if line.startswith("start:"):
                fields = line.split(None, 4)
                if len(fields) == 5:
                    found.setdefault(fields[4].strip() + " (" + fields[3] + ")", float(fields[1]))
    return seconds, found


def print_steps(step_runs):
    """The median time of each step over the starts, in the order of the first start."""
    if not step_runs or not step_runs[0]:
        return
    print("steps of the start (median ms since the process began, thread):")
    order = sorted(step_runs[0], key=step_runs[0].get)
    for step in order:
        values = sorted(run[step] for run in step_runs if step in run)
        print(f"  {values[len(values) // 2]:7.1f}  {step}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_live_settings(program, display, pixels, config, port, record_dir):
    """Runs the program once so it saves its file, then adds a local destination."""
    process = start_program(program, display, config, [])
    wait_first_frame(pixels, time.monotonic())
    stop_program(process)
    while pixels.row_lit(30, 1000):
        time.sleep(0.05)
    path = os.path.join(config, "Vesperine", "settings.json")
    if not os.path.exists(path):
        folder = os.path.join(config, "Vesperine")
        files = [f for f in os.listdir(folder) if f.endswith(".json")] if os.path.isdir(folder) else []
        if not files:
            raise RuntimeError("the program saved no settings file in " + folder)
        path = os.path.join(folder, files[0])
    with open(path) as f:
        saved = json.load(f)
    saved["settings"]["destinations"] = [{"service": "custom", "name": "Local", "enabled": True,
                                          "server": f"rtmp://127.0.0.1:{port}/live", "key": "bench"}]
    saved["settings"]["record_dir"] = record_dir
    saved["settings"]["record_with_live"] = True
    with open(path, "w") as f:
        json.dump(saved, f)


def start_receiver(port):
    """A local RTMP receiver (ffmpeg -listen) for the stream key "bench", throwing away what comes."""
    return subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-loglevel", "error", "-listen", "1", "-i",
         f"rtmp://127.0.0.1:{port}/live/bench", "-f", "null", "-"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def clean_up(xvfb, receiver, work):
    if receiver:
        receiver.kill()
        receiver.wait()
    xvfb.stop()
    subprocess.run(["rm", "-rf", work])


def click_in_main_window(display, from_right, y):
    """Clicks the main window `from_right` pixels left of its right edge, `y` pixels down."""
    env = dict(os.environ, DISPLAY=display)
    ids = subprocess.run(["xdotool", "search", "--name", "Vesperine: church live"], env=env,
                         capture_output=True, text=True).stdout.split()
    if not ids:
        raise RuntimeError("main window not found")
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], env=env,
                              capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
    x = int(values["X"]) + int(values["WIDTH"]) - from_right
    y = int(values["Y"]) + y
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env)


def click_go_live(display):
    """The top bar's "Go live" button (left of "Hide library" and "Stream setup")."""
    click_in_main_window(display, 263, 31)


def click_show_logo(display):
    """The "Show" button of "Logo & live badge", last card of the on-air graphics column."""
    click_in_main_window(display, 55, 566)


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "vesperine"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds after the first frame before measuring")
    parser.add_argument("--skip-live", action="store_true")
    parser.add_argument("--skip-idle", action="store_true", help="only the start-up figures")
    parser.add_argument("--cold-cache", action="store_true", help="each start with an empty cache folder")
    parser.add_argument("--steps", action="store_true", help="print the program's own start-up steps")
    options = parser.parse_args()
    program = os.path.abspath(options.program)

    xvfb = Xvfb()
    pixels = XPixels(xvfb.display)
    work = tempfile.mkdtemp(prefix="vesperine-bench-")
    receiver = None
    try:
        load_before = os.getloadavg()[0]
        starts = [startup_time(program, xvfb.display, pixels, os.path.join(work, f"fresh{i}"),
                               options.cold_cache, options.steps) for i in range(options.runs)]
        times = sorted(seconds for seconds, _ in starts)
        # Start-up time grows with what else the machine runs: the figures mean little without it.
        cache = "cold cache" if options.cold_cache else "the user's cache"
        print(f"start-up to first drawn frame (--fresh, {cache}): " +
              ", ".join(f"{t:.2f} s" for t in times) + f"  (median {times[len(times) // 2]:.2f} s;" +
              f" load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after, {os.cpu_count()} cores)")
        print_steps([found for _, found in starts])
        if options.skip_idle:
            return

        config = os.path.join(work, "config")
        process = start_program(program, xvfb.display, config, ["--fresh"])
        wait_first_frame(pixels, time.monotonic())
        time.sleep(options.settle)
        print_cores("idle (--fresh, nothing changing)", process.pid, seconds=options.seconds)
        stop_program(process)
        while pixels.row_lit(30, 1000):
            time.sleep(0.05)

        if options.skip_live:
            return
        port = free_port()
        record_dir = os.path.join(work, "recordings")
        os.makedirs(record_dir)
        write_live_settings(program, xvfb.display, pixels, config, port, record_dir)
        receiver = start_receiver(port)
        process = start_program(program, xvfb.display, config, [])
        wait_first_frame(pixels, time.monotonic())
        time.sleep(options.settle)  # FFmpeg found before the click
        click_go_live(xvfb.display)
        time.sleep(5)
        if len(descendants(process.pid)) < 2:
            print("live: the stream did not start (no encoder processes); figures below are not live")
        print_cores("live (720p30, streaming to 127.0.0.1 and recording)", process.pid, receiver,
                    seconds=options.seconds)
        # The logo with its LIVE badge, whose dot pulses: the stream picture changes every tick.
        click_show_logo(xvfb.display)
        time.sleep(2)
        print_cores("live with the logo and its pulsing LIVE badge", process.pid, receiver,
                    seconds=options.seconds)
        stop_program(process)
    finally:
        clean_up(xvfb, receiver, work)


if __name__ == "__main__":
    sys.exit(main())
