#!/usr/bin/env python3
"""What the library column's lists cost with a church-sized library, against the fresh library.

Starts build/vesperine under its own Xvfb, in turn with the fresh library, with one that just
fills the lists' view (the four starter decks and 36 songs, 40 pictures, 10 ads: a list that
scrolls redraws on every step of the wheel, the fresh one's lists cannot scroll) and with a
large one (the starter decks and 2,000 songs of 4-8 verses, 300 pictures, 50 ads), and prints
for each:
  - cores used by the program while the mouse moves over the Songs list, while that list is
    scrolled, and the same for the Media list and the Breaks & ads tab;
  - milliseconds from a click on one of the four starter decks to its slides on screen;
  - milliseconds from a key typed into the song filter to the changed list on screen.
Mouse and keys go through the XTest extension, so a time starts when the event is sent; a
change on screen is seen by reading the pixels of the area back from the X server.

Usage: bench/library_list_cost.py [--program build/vesperine] [--seconds 5] [--rounds 2]
Needs: Xvfb and libXtst (the end-to-end tests' packages).
"""
import argparse
import ctypes
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from operator_window_cost import (TICKS, XPixels, Xvfb, proc_times, start_program,  # noqa: E402
                                  stop_program, wait_first_frame)

# Places in the main window (its top-left corner is the screen's at 1920x1080).
SONGS_TAB, MEDIA_TAB, BREAKS_TAB = (105, 86), (181, 86), (251, 86)
SONG_FILTER = (185, 194)
STARTER_ROWS = [(98, 240), (100, 293), (115, 347), (92, 382)]  # the four starter decks
LIST_AREA = (30, 240, 330, 880)       # x0, y0, x1, y1 of the lists the mouse moves over
SLIDE_STRIP = (382, 380, 1226, 900)   # where a deck's slides appear
FILTER_AND_LIST = (13, 180, 359, 900)  # the filter field and the rows under it

# Songs, pictures and ads added to the starter content.
LIBRARIES = {"fresh": (0, 0, 0), "full view": (36, 40, 10), "large": (2000, 300, 50)}

WORDS = ("grace love light holy praise glory king lord heart soul mercy faith hope peace joy "
         "river mountain morning evening shepherd cross crown throne spirit fire wind rock "
         "name power song sing rise stand walk trust wonder majesty kingdom saviour").split()


class XInput:
    """Mouse and keys through XTest, and the pixels of a rectangle of the screen."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.t = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                ctypes.c_ulong]
        self.t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def move(self, x, y):
        self.t.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0)
        self.x.XFlush(self.dpy)

    def button(self, number):
        self.t.XTestFakeButtonEvent(self.dpy, number, 1, 0)
        self.t.XTestFakeButtonEvent(self.dpy, number, 0, 0)
        self.x.XFlush(self.dpy)

    def click(self, place):
        self.move(*place)
        self.button(1)

    def key(self, name):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        self.t.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.t.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)

    def area(self, rect):
        x0, y0, x1, y1 = rect
        image = self.x.XGetImage(self.dpy, self.root, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)
        if not image:
            return b""
        try:
            data = ctypes.cast(image + 16, ctypes.POINTER(ctypes.c_void_p))[0]
            stride = ctypes.cast(image + 44, ctypes.POINTER(ctypes.c_int))[0]
            return ctypes.string_at(data, stride * (y1 - y0))
        finally:
            destroy = ctypes.cast(image + 96, ctypes.POINTER(ctypes.c_void_p))[0]
            ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(destroy)(image)

    def settled(self, rect, quiet=0.3, limit=5.0):
        """Waits until the area stops changing for `quiet` seconds; its pixels."""
        start = time.monotonic()
        last, since = self.area(rect), time.monotonic()
        while time.monotonic() - start < limit:
            time.sleep(0.02)
            now = self.area(rect)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        return last

    def ms_until_changed(self, rect, before, act, limit=3.0):
        """Runs `act` and returns the milliseconds until the area differs from `before`."""
        start = time.monotonic()
        act()
        while time.monotonic() - start < limit:
            if self.area(rect) != before:
                return (time.monotonic() - start) * 1000.0
        return float("nan")


# ---- the settings files -----------------------------------------------------------------------

def small_png(path, shade):
    """A 64x36 picture of one colour."""
    row = b"\x00" + bytes([shade, 80, 255 - shade]) * 64
    raw = zlib.compress(row * 36)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 36, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def grown_library(saved, pictures_dir, songs, pictures, ads):
    """The saved file with songs, pictures and ads added after the starter content."""
    rng = random.Random(34)
    os.makedirs(pictures_dir, exist_ok=True)
    for n in range(songs):
        verses = []
        for v in range(rng.randint(4, 8)):
            lines = [" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 8))).capitalize() for _ in range(4)]
            verses.append(f"[Verse {v + 1}]\n" + "\n".join(lines))
        saved["library"]["songs"].append({
            "title": f"{rng.choice(WORDS).capitalize()} {rng.choice(WORDS)} {n + 1}",
            "author": f"Writer {n % 97}", "lyrics": "\n\n".join(verses), "kind": "Lyrics"})
    paths = []
    for n in range(pictures):
        path = os.path.join(pictures_dir, f"picture {n + 1:03}.png")
        small_png(path, n % 256)
        paths.append(path)
        saved["library"]["media"].append({"path": path, "kind": "Image"})
    brk = saved["state"]["brk"]
    for n in range(ads):
        if n % 2:
            brk["ads"].append({"Image": paths[n]})
        else:
            brk["ads"].append({"Text": {"title": f"Notice {n + 1}", "body": "Details at the welcome desk",
                                        "color": [60, 90, 160]}})
    return saved


def prepare(program, display, pixels, work):
    """A configuration folder for each library of LIBRARIES, by name."""
    first = os.path.join(work, "first")
    process = start_program(program, display, first, [])
    wait_first_frame(pixels, time.monotonic())
    stop_program(process)
    while pixels.row_lit(30, 1000):
        time.sleep(0.05)
    saved_path = os.path.join(first, "Vesperine", "vesperine.json")
    with open(saved_path) as f:
        saved = json.load(f)
    folders = {}
    for name, (songs, pictures, ads) in LIBRARIES.items():
        folder = os.path.join(work, name)
        os.makedirs(os.path.join(folder, "Vesperine"))
        content = grown_library(json.loads(json.dumps(saved)), os.path.join(work, name + " pictures"),
                                songs, pictures, ads)
        with open(os.path.join(folder, "Vesperine", "vesperine.json"), "w") as f:
            json.dump(content, f)
        folders[name] = folder
    size = os.path.getsize(os.path.join(folders["large"], "Vesperine", "vesperine.json"))
    print(f"large library: settings file of {size / 1e6:.1f} MB")
    return folders


# ---- what is measured -------------------------------------------------------------------------

def cores_while(pid, seconds, step):
    """Cores the process uses while `step(i)` runs every 16 ms for `seconds`."""
    before = proc_times(pid)[1]
    start = time.monotonic()
    i = 0
    while time.monotonic() - start < seconds:
        step(i)
        i += 1
        time.sleep(0.016)
    wall = time.monotonic() - start
    return (proc_times(pid)[1] - before) / TICKS / wall


def hover(xin, i):
    x0, y0, x1, y1 = LIST_AREA
    span = y1 - y0
    y = y0 + (i * 7) % (2 * span)
    xin.move(x0 + (i * 13) % (x1 - x0), y if y < y0 + span else y0 + 2 * span - (y - y0))


def scroll(xin, i):
    x0, y0, x1, y1 = LIST_AREA
    xin.move((x0 + x1) // 2, (y0 + y1) // 2)
    # 8 notches down, 8 up, ...: few enough that the list that just fills the view never
    # reaches its end, where a notch changes nothing and draws nothing, so every library's
    # list redraws on each notch and the costs compare.
    xin.button(5 if (i // 8) % 2 == 0 else 4)


def measure_lists(xin, pid, seconds, row):
    for name, tab in (("Songs", SONGS_TAB), ("Media", MEDIA_TAB), ("Breaks & ads", BREAKS_TAB)):
        xin.click(tab)
        xin.settled(LIST_AREA)
        row[f"{name} hover"] = cores_while(pid, seconds, lambda i: hover(xin, i))
        row[f"{name} scroll"] = cores_while(pid, seconds, lambda i: scroll(xin, i))
        # Back to the top for the next list.
        for _ in range(200):
            xin.button(4)
        xin.settled(LIST_AREA)


def measure_select(xin, repeats):
    xin.click(SONGS_TAB)
    xin.settled(FILTER_AND_LIST)
    times = []
    for _ in range(repeats):
        for place in STARTER_ROWS:
            before = xin.settled(SLIDE_STRIP)
            times.append(xin.ms_until_changed(SLIDE_STRIP, before, lambda: xin.click(place)))
    return times


def measure_keys(xin, word):
    xin.click(SONG_FILTER)
    times = []
    for key in list(word) + ["BackSpace"] * len(word):
        before = xin.settled(FILTER_AND_LIST)
        times.append(xin.ms_until_changed(FILTER_AND_LIST, before, lambda: xin.key(key)))
    xin.key("Escape")
    return times


def median(values):
    values = sorted(v for v in values if v == v)
    return values[len(values) // 2] if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "vesperine"))
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after the first frame before measuring")
    options = parser.parse_args()
    program = os.path.abspath(options.program)

    xvfb = Xvfb()
    pixels = XPixels(xvfb.display)
    xin = XInput(xvfb.display)
    work = tempfile.mkdtemp(prefix="vesperine-lists-")
    results = {name: [] for name in LIBRARIES}
    try:
        folders = prepare(program, xvfb.display, pixels, work)
        for _ in range(options.rounds):
            for name in LIBRARIES:
                process = start_program(program, xvfb.display, folders[name], [])
                try:
                    wait_first_frame(pixels, time.monotonic())
                    time.sleep(options.settle)
                    row = {}
                    measure_lists(xin, process.pid, options.seconds, row)
                    row["select ms"] = measure_select(xin, 2)
                    row["keystroke ms"] = measure_keys(xin, "grace")
                    results[name].append(row)
                finally:
                    stop_program(process)
                    while pixels.row_lit(30, 1000):
                        time.sleep(0.05)
        load = os.getloadavg()[0]
        print(f"{'':22}" + "".join(f" {name:>24}" for name in LIBRARIES))
        for key in results["fresh"][0]:
            cells = []
            for name in LIBRARIES:
                values = [r[key] for r in results[name]]
                if key.endswith("ms"):
                    flat = [v for run in values for v in run]
                    cells.append(f"median {median(flat):5.1f}, max {max(flat):5.1f}")
                else:
                    cells.append(", ".join(f"{v * 100:4.0f} %" for v in values))
            print(f"{key:22}" + "".join(f" {cell:>24}" for cell in cells))
        print(f"(cores in % of one core; load average {load:.1f} at the end, {os.cpu_count()} cores)")
    finally:
        xvfb.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
