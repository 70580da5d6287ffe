#!/usr/bin/env python3
"""Frames each live-stream destination receives when a receiver stops reading, for good or for a while.

Runs the stream tests that stream through the program's own encoder and relays to local nginx
RTMP receivers on 127.0.0.1 and prints their figures:
  - stopped receiver (a moving stream at 1200 kbps watched for 30 s, a still slide at 150 kbps
    watched for 15 s): the second of two receivers is stopped with SIGSTOP for good a few seconds
    in. Made: the frames the encoder made in the window, and those an encoder beside it made,
    streaming to a receiver alone (what this machine delivers); Good: the frames of the window
    that reached the first receiver in time (no more than 2 s later after their making than its
    frames before the stop), of those made, and the worst extra delay; Stopped: the frames the
    stopped receiver took meanwhile, after how many seconds it was shown behind, and after how
    many it was given up.
  - hiccup: the only receiver is stopped for 15 s and then goes on. The frames it recorded from
    before the stop, from during it (of those the stream held), from after it, the widest gap
    between two recorded frames, when the program showed it behind and how soon after the resume
    it had caught up, and how much more memory the program held at the resume.
  - END LIVE while behind: both of two receivers stop reading 10 s before END LIVE; one reads
    again 12 s after it, the other never does. Made: the frames the encoder made; Delivered: those
    the one that came back received; Left: the most seconds of the end shown still to send;
    Finished: seconds from END LIVE until every relay had ended (the program had finished).
--parallel K runs K copies at once, to see the figures on a busy machine.

Usage: bench/stream_destinations.py [--tests build/tests/test_stream] [--runs 1] [--parallel 1]
Needs: ffmpeg, nginx with its RTMP module (the packages the stream tests use).
"""
import argparse
import re
import subprocess
import sys

FILTER = ("IndependenceTest.*:EncoderTest.AServerThatStopsReadingForAWhile*:"
          "EncoderTest.EndingWhileBehind*")
CASE = re.compile(r"^(Moving|Still) stream at (\d+) kbps.*in the (\d+) s after:")
MADE = re.compile(r"^\s+Encoder\s+made (\d+) frames, the one beside it (\d+)")
GOOD = re.compile(r"^\s+Good\s+received (\d+) of (\d+) frames in time, (\d+) late "
                  r"\(at worst ([\d.]+) s")
STOPPED = re.compile(r"^\s+Stopped\s+received (\d+) \(shown behind after (-?[\d.]+) s, given up "
                     r"after ([\d.]+) s\)")
HICCUP = re.compile(r"^Hiccup: .* for (\d+) s; frames it recorded from before the stop (\d+), "
                    r"from during it (\d+) of (\d+), from after it (\d+); widest gap ([\d.]+) s; "
                    r"shown behind after (-?[\d.]+) s .* caught up ([\d.]+) s after the resume; the program "
                    r"held ([\d.]+) MB more")
ENDING = re.compile(r"^END LIVE (\d+) s behind: frames made (\d+), delivered to the one back after "
                    r"(\d+) s (\d+); ([\d.]+) s of the end shown left to send; all finished "
                    r"([\d.]+) s after END LIVE")


def figures(output):
    """The stopped-receiver cases, the hiccups and the END LIVE cases of one test run."""
    cases, hiccups, endings, case = [], [], [], None
    for line in output.splitlines():
        if m := CASE.match(line):
            case = {"case": f"{m[1].lower()} {m[2]} kbps, {m[3]} s"}
            cases.append(case)
        elif case and (m := MADE.match(line)):
            case.update(made=int(m[1]), beside=int(m[2]))
        elif case and (m := GOOD.match(line)):
            case.update(good=int(m[1]), late=int(m[3]), worst=float(m[4]))
        elif case and (m := STOPPED.match(line)):
            case.update(stopped=int(m[1]), behind=float(m[2]), given_up=float(m[3]))
        elif m := HICCUP.match(line):
            hiccups.append({"stall": int(m[1]), "before": int(m[2]), "during": int(m[3]),
                            "held": int(m[4]), "after": int(m[5]), "gap": float(m[6]),
                            "behind": float(m[7]), "caught_up": float(m[8]), "memory": float(m[9])})
        elif m := ENDING.match(line):
            endings.append({"behind": int(m[1]), "made": int(m[2]), "back": int(m[3]),
                            "delivered": int(m[4]), "left": float(m[5]), "finished": float(m[6])})
    return cases, hiccups, endings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tests", default="build/tests/test_stream")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--parallel", type=int, default=1)
    args = parser.parse_args()

    results = []
    failed = False
    for run in range(args.runs):
        processes = [subprocess.Popen([args.tests, f"--gtest_filter={FILTER}"],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                     for _ in range(args.parallel)]
        for copy, process in enumerate(processes):
            output, _ = process.communicate()
            failed = failed or process.returncode != 0
            label = f"{run + 1}" + (f".{copy + 1}" if args.parallel > 1 else "")
            results.append((label, *figures(output)))

    print("Stopped receiver (the second of two stops reading for good):")
    print(f"{'run':>5}  {'case':<24} {'made (beside)':>14} {'good in time':>13} {'worst':>7} "
          f"{'stopped got':>11} {'behind':>7} {'given up':>9}")
    for label, cases, _, _ in results:
        for c in cases:
            if any(k not in c for k in ("given_up", "good", "made")):
                print(f"{label:>5}  {c['case']:<24} (no figures: the run failed early)")
                continue
            print(f"{label:>5}  {c['case']:<24} {c['made']:>6} ({c['beside']:>5}) {c['good']:>13} "
                  f"{c['worst']:>6.2f}s {c['stopped']:>11} {c['behind']:>6.1f}s "
                  f"{c['given_up']:>8.1f}s")
    print()
    print("Hiccup (the only receiver stops reading for a while, then goes on):")
    print(f"{'run':>5}  {'stall':>5} {'before':>7} {'during':>13} {'after':>6} {'widest gap':>11} "
          f"{'behind':>7} {'caught up':>10} {'memory held':>12}")
    for label, _, hiccups, _ in results:
        for h in hiccups:
            print(f"{label:>5}  {h['stall']:>4}s {h['before']:>7} {h['during']:>5} of {h['held']:<5} "
                  f"{h['after']:>6} {h['gap']:>10.3f}s {h['behind']:>6.1f}s {h['caught_up']:>9.1f}s "
                  f"{h['memory']:>9.1f} MB")
    print()
    print("END LIVE while behind (both stop reading before the end; one reads again, one never):")
    print(f"{'run':>5}  {'behind':>6} {'back after':>10} {'made':>6} {'delivered':>10} {'left':>6} "
          f"{'finished':>9}")
    for label, _, _, endings in results:
        for e in endings:
            print(f"{label:>5}  {e['behind']:>5}s {e['back']:>9}s {e['made']:>6} {e['delivered']:>10} "
                  f"{e['left']:>5.1f}s {e['finished']:>8.1f}s")
    if failed:
        print("Some runs failed; run the tests alone to see why.", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
