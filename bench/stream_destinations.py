#!/usr/bin/env python3
"""Frames each live-stream destination receives when another one stops reading.

Runs the stream tests that stream through the program's own encoder and relays to two local
nginx RTMP receivers on 127.0.0.1, stop the second one with SIGSTOP a few seconds in, and watch
the first. For each run it prints, per case (a moving stream at 1200 kbps watched for 30 s, a
still slide at 150 kbps watched for 15 s):
  - Good: the frames of the window that reached the first receiver in time (no more than 2 s
    later than its frames arrived before the stop), of those the stream held, and the worst
    extra delay;
  - Stopped: the frames the stopped receiver took meanwhile, and after how many seconds the
    program gave it up.
--parallel K runs K copies at once, to see the figures on a busy machine.

Usage: bench/stream_destinations.py [--tests build/tests/test_stream] [--runs 1] [--parallel 1]
Needs: ffmpeg, nginx with its RTMP module (the packages the stream tests use).
"""
import argparse
import re
import subprocess
import sys

FILTER = "IndependenceTest.*"
CASE = re.compile(r"^(Moving|Still) stream at (\d+) kbps.*in the (\d+) s after:")
GOOD = re.compile(r"^\s+Good\s+received (\d+) of (\d+) frames in time, (\d+) late "
                  r"\(at worst ([\d.]+) s")
STOPPED = re.compile(r"^\s+Stopped\s+received (\d+) \(given up after ([\d.]+) s\)")


def figures(output):
    """The cases of one test run, as dicts, in the order printed."""
    cases, case = [], None
    for line in output.splitlines():
        if m := CASE.match(line):
            case = {"case": f"{m[1].lower()} {m[2]} kbps, {m[3]} s"}
            cases.append(case)
        elif case and (m := GOOD.match(line)):
            case.update(good=int(m[1]), due=int(m[2]), late=int(m[3]), worst=float(m[4]))
        elif case and (m := STOPPED.match(line)):
            case.update(stopped=int(m[1]), given_up=float(m[2]))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tests", default="build/tests/test_stream")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--parallel", type=int, default=1)
    args = parser.parse_args()

    print(f"{'run':>4}  {'case':<26} {'good in time':>14} {'late':>5} {'worst':>7} "
          f"{'stopped got':>11} {'given up':>9}")
    failed = False
    for run in range(args.runs):
        processes = [subprocess.Popen([args.tests, f"--gtest_filter={FILTER}"],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                     for _ in range(args.parallel)]
        for copy, process in enumerate(processes):
            output, _ = process.communicate()
            failed = failed or process.returncode != 0
            label = f"{run + 1}" + (f".{copy + 1}" if args.parallel > 1 else "")
            for c in figures(output):
                if "given_up" not in c:
                    print(f"{label:>4}  {c['case']:<26} (no figures: the run failed early)")
                    continue
                print(f"{label:>4}  {c['case']:<26} {c['good']:>6} of {c['due']:<5} "
                      f"{c['late']:>5} {c['worst']:>6.2f}s {c['stopped']:>11} "
                      f"{c['given_up']:>8.1f}s")
    if failed:
        print("Some runs failed; run the tests alone to see why.", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
