#!/usr/bin/env python3
"""Memory of the real program over a long live break, sped up.

Starts build/vesperine under its own Xvfb with a break of rotating picture and video ads that
change every few seconds, break music, and a stream to a local RTMP receiver (ffmpeg -listen on
127.0.0.1) with recording. Then every --every seconds it prints the program's resident memory
(VmRSS, and its anonymous part), threads, open files and child processes, and at the end the
growth per hour after the first --warmup minutes.

With --malloc, a small library preloaded into the program writes the allocator's own totals
(bytes in use and bytes free but kept, over all arenas) beside each line: growth in "free" is
memory the allocator keeps, not memory the program holds.

Usage: bench/long_break_memory.py [--program build/vesperine] [--minutes 30] [--every 30]
                                  [--ad-seconds 3] [--malloc] [--env NAME=value ...]
Needs: Xvfb, xdotool, ffmpeg, gcc (for --malloc).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from operator_window_cost import (Xvfb, XPixels, clean_up, click_go_live, click_in_main_window,  # noqa: E402
                                  descendants, free_port, start_program, start_receiver, stop_program,
                                  wait_first_frame)

SAMPLER = r"""
#define _GNU_SOURCE
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
static void* sample(void* arg) {
  (void)arg;
  const char* path = getenv("MALLOC_SAMPLE_FILE");
  for (;;) {
    struct mallinfo2 m = mallinfo2();
    FILE* f = fopen(path, "w");
    if (f) {
      fprintf(f, "%zu %zu %zu %zu\n", m.arena, m.hblkhd, m.uordblks, m.fordblks);
      fclose(f);
    }
    sleep(1);
  }
  return NULL;
}
__attribute__((constructor)) static void start(void) {
  // Only the program itself: its FFmpeg children inherit the environment.
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = 0;
  const char* name = strrchr(exe, '/');
  if (!getenv("MALLOC_SAMPLE_FILE") || !name || strcmp(name, "/vesperine") != 0) return;
  pthread_t t;
  if (pthread_create(&t, NULL, sample, NULL) == 0) pthread_detach(t);
}
"""


def make_media(folder, jpegs):
    """Pictures (1080p JPEGs and large PNGs), short videos with sound and music files."""
    def ffmpeg(*args):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)
    pictures, videos, music = [], [], []
    for i in range(jpegs):
        path = os.path.join(folder, f"picture{i}.jpg")
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate=1,hue=h={i * 10}", "-frames:v", "1", path)
        pictures.append(path)
    for i in range(4):
        path = os.path.join(folder, f"picture{i}.png")
        ffmpeg("-f", "lavfi", "-i", f"rgbtestsrc=size=2400x1600:rate=1,hue=h={i * 40}", "-frames:v", "1", path)
        pictures.append(path)
    for i in range(4):
        path = os.path.join(folder, f"video{i}.mp4")
        ffmpeg("-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30:duration=6", "-f", "lavfi", "-i",
               f"sine=frequency={300 + i * 100}:duration=6", "-c:v", "libx264", "-preset", "veryfast",
               "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path)
        videos.append(path)
    for i in range(3):
        path = os.path.join(folder, f"music{i}.mp3")
        ffmpeg("-f", "lavfi", "-i", f"sine=frequency={200 + i * 110}:duration=40", "-c:a", "libmp3lame", path)
        music.append(path)
    return pictures, videos, music


def write_settings(program, display, pixels, config, port, record_dir, media, ad_seconds):
    process = start_program(program, display, config, [])
    wait_first_frame(pixels, time.monotonic())
    stop_program(process)
    while pixels.row_lit(30, 1000):
        time.sleep(0.05)
    folder = os.path.join(config, "Vesperine")
    path = os.path.join(folder, next(f for f in os.listdir(folder) if f.endswith(".json")))
    with open(path) as f:
        saved = json.load(f)
    pictures, videos, music = media
    settings = saved["settings"]
    settings["destinations"] = [{"service": "custom", "name": "Local", "enabled": True,
                                 "server": f"rtmp://127.0.0.1:{port}/live", "key": "bench"}]
    settings["record_dir"] = record_dir
    settings["record_with_live"] = True
    library = saved["library"]
    library["media"] = [{"path": p, "kind": "Image"} for p in pictures] + [{"path": v, "kind": "Video"} for v in videos]
    library["playlist"] = music
    brk = saved["state"]["brk"]
    ads = [{"Image": p} for p in pictures]
    for i, video in enumerate(videos):
        ads.insert(10 * i + 5, {"Video": video})
    brk["ads"] = ads
    brk["ad_seconds"] = ad_seconds
    brk["countdown_min"] = 120.0  # the longest: the countdown changes every second throughout
    brk["music"] = True
    with open(path, "w") as f:
        json.dump(saved, f, indent=1)
    return path


def proc_status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, rest = line.partition(":")
            values[name] = rest.split()[0] if rest.split() else ""
    return values


def wait_for(done, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return True
        time.sleep(0.5)
    return False


def streaming(pid):
    """Whether one of the program's child processes sends to the local receiver."""
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/cmdline", "rb") as f:
                if b"rtmp://127.0.0.1" in f.read():
                    return True
        except OSError:
            pass
    return False


def sample(pid, malloc_file):
    status = proc_status(pid)
    line = {"rss": int(status["VmRSS"]) / 1024, "anon": int(status["RssAnon"]) / 1024,
            "threads": int(status["Threads"]), "files": len(os.listdir(f"/proc/{pid}/fd")),
            "children": len(descendants(pid)), "streaming": int(streaming(pid))}
    if malloc_file and os.path.exists(malloc_file):
        with open(malloc_file) as f:
            fields = f.read().split()
        if len(fields) == 4:
            arena, mmapped, in_use, free = (int(v) / 2**20 for v in fields)
            line.update(heap=arena + mmapped, in_use=in_use + mmapped, free=free)
    return line


def print_summary(samples, warmup):
    """Mean (lowest-highest) of each figure about 5, 15 and 30 minutes in, and its trend per hour
    after the warm-up (a least-squares line: the caches' churn makes single samples swing)."""
    keys = [k for k in ("rss", "in_use", "free") if k in samples[-1][1]]
    for key in keys:
        parts = []
        for at in (5, 15, 30):
            values = [s[key] for m, s in samples if abs(m - at) <= 1.0 and key in s]
            if values:
                parts.append(f"{at} min {sum(values) / len(values):.0f} ({min(values):.0f}-{max(values):.0f})")
        points = [(m, s[key]) for m, s in samples if m >= warmup and key in s]
        if len(points) >= 3:
            mean_m = sum(m for m, _ in points) / len(points)
            mean_v = sum(v for _, v in points) / len(points)
            slope = (sum((m - mean_m) * (v - mean_v) for m, v in points) /
                     sum((m - mean_m) ** 2 for m, _ in points))
            parts.append(f"trend after {warmup:g} min {slope * 60:+.0f} MB/h")
        print(f"{key:>7} MB: " + ", ".join(parts))


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "vesperine"))
    parser.add_argument("--minutes", type=float, default=30.0)
    parser.add_argument("--every", type=float, default=30.0, help="seconds between samples")
    parser.add_argument("--warmup", type=float, default=5.0, help="minutes left out of the growth rate")
    parser.add_argument("--ad-seconds", type=float, default=3.0)
    # The default is more pictures than the program keeps decoded, so its caches drop and load
    # them again; with 12 all stay decoded, and memory in use must then stay flat.
    parser.add_argument("--jpegs", type=int, default=36, help="1080p pictures, besides 4 larger ones")
    parser.add_argument("--malloc", action="store_true", help="also sample the allocator's totals")
    parser.add_argument("--env", action="append", default=[], help="NAME=value for the program")
    parser.add_argument("--shot", help="PNG of the screen once the break runs")
    parser.add_argument("--break-button", default="492,31", help="the top bar's break button: from right,y")
    options = parser.parse_args()
    program = os.path.abspath(options.program)

    xvfb = Xvfb()
    pixels = XPixels(xvfb.display)
    work = tempfile.mkdtemp(prefix="vesperine-break-")
    receiver = None
    process = None
    try:
        media = make_media(work, options.jpegs)
        port = free_port()
        record_dir = os.path.join(work, "recordings")
        os.makedirs(record_dir)
        config = os.path.join(work, "config")
        write_settings(program, xvfb.display, pixels, config, port, record_dir, media, options.ad_seconds)
        extra_env = dict(item.split("=", 1) for item in options.env)
        malloc_file = None
        if options.malloc:
            source = os.path.join(work, "sampler.c")
            with open(source, "w") as f:
                f.write(SAMPLER)
            library = os.path.join(work, "sampler.so")
            subprocess.run(["gcc", "-O2", "-shared", "-fPIC", "-o", library, source, "-lpthread"], check=True)
            malloc_file = os.path.join(work, "malloc.txt")
            extra_env.update(LD_PRELOAD=library, MALLOC_SAMPLE_FILE=malloc_file)
        receiver = start_receiver(port)
        process = start_program(program, xvfb.display, config, [], extra_env)
        wait_first_frame(pixels, time.monotonic())
        # FFmpeg is found and its encoders tried (child processes) before the clicks.
        time.sleep(5)
        wait_for(lambda: not descendants(process.pid), 60)
        time.sleep(2)
        from_right, y = (int(v) for v in options.break_button.split(","))
        click_in_main_window(xvfb.display, from_right, y)
        time.sleep(2)
        click_go_live(xvfb.display)
        # On a busy machine the click can come before the window takes it: once more, later.
        if not wait_for(lambda: streaming(process.pid), 45):
            click_go_live(xvfb.display)
            if not wait_for(lambda: streaming(process.pid), 45):
                print("the stream did not start (no encoder sending to 127.0.0.1)")
        if options.shot:
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1600x940",
                            "-i", xvfb.display + "+0,0", "-frames:v", "1", options.shot])
        print(f"break: {len(media[0])} pictures and {len(media[1])} videos, {options.ad_seconds:g} s each; "
              f"music; streaming to 127.0.0.1 and recording")
        start = time.monotonic()
        samples = []
        while True:
            minutes = (time.monotonic() - start) / 60
            line = sample(process.pid, malloc_file)
            samples.append((minutes, line))
            text = " ".join(f"{k} {v:.1f}" if isinstance(v, float) else f"{k} {v}" for k, v in line.items())
            print(f"{minutes:6.1f} min  {text}", flush=True)
            if minutes >= options.minutes or process.poll() is not None:
                break
            time.sleep(options.every)
        print_summary(samples, options.warmup)
    finally:
        if process:
            stop_program(process)
        clean_up(xvfb, receiver, work)


if __name__ == "__main__":
    sys.exit(main())
