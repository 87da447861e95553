#!/usr/bin/env python3
"""What one script line costs in a whole `pde-host --script` run, as the script grows.

Each run opens the Accounting pane, turns accounting on, chooses default codes and focuses the
User ID field, then carries out N cheap lines (characters typed into the field and taken out
again, a click on a radio button; the cycle of bench/scaling_bench.cpp) and cancels. The same
run with none of those lines is the baseline: the cost per line is (time(N) - time(0)) / (N - 5), N counting
the five lines every run has (so that N = 100000 is the script's line limit). Every
repetition runs the baseline and every size once, in an order turned by one each repetition,
so that a change of load falls on all of them alike.

    taskset -c 7 python3 bench/script_scaling.py build/out/bin/pde-host 10 100 1000 10000 100000

(the second argument is the number of repetitions)

Prints, per N, the median cost per line and its spread (min..max) over the repetitions.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

PREAMBLE = [
    "pane Accounting",
    "choose SRVa:101 Accounting Enabled",
    "click SRVa:120",
    "focus SRVa:122",
]
CYCLE = ["type 1", "key left", "key delete", "type 2", "key backspace", "type 3", "key left", "key delete",
         "click SRVa:120"]


# The lines that every run has: the preamble and the closing cancel.
FIXED = len(PREAMBLE) + 1


def script(lines):
    """A script of lines lines in all (the fixed ones included), or the fixed ones alone for 0."""
    body = [CYCLE[i % len(CYCLE)] for i in range(max(lines - FIXED, 0))]
    return "\n".join(PREAMBLE + body + ["cancel"]) + "\n"


def run(host, path):
    start = time.perf_counter()
    done = subprocess.run([host, "--script", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    out = done.stdout.decode("utf-8", "replace")
    if "error:" in out or "beep" in out:
        sys.exit("run failed (%s): %s %s" % (path, out[-400:], done.stderr.decode("utf-8", "replace")[-400:]))
    return elapsed


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: script_scaling.py PDE_HOST REPETITIONS N...")
    host, repetitions, sizes = sys.argv[1], int(sys.argv[2]), [int(n) for n in sys.argv[3:]]
    with tempfile.TemporaryDirectory() as folder:
        paths = {}
        for n in [0] + sizes:
            paths[n] = os.path.join(folder, "lines-%d.script" % n)
            with open(paths[n], "w") as f:
                f.write(script(n))
        order = [0] + sizes
        times = {n: [] for n in order}
        run(host, paths[0])  # warm the caches once
        for rep in range(repetitions):
            turned = order[rep % len(order):] + order[:rep % len(order)]
            for n in turned:
                times[n].append(run(host, paths[n]))
    base = times[0]
    print("baseline (no lines): median %.2f ms, %.2f..%.2f" % (statistics.median(base) * 1e3, min(base) * 1e3,
                                                              max(base) * 1e3))
    print("| lines | run, median | per line, median | per line, min..max |")
    print("|---|---|---|---|")
    for n in sizes:
        # Each repetition's size against the same repetition's baseline.
        per = [(t - b) / (n - FIXED) for t, b in zip(times[n], base)]
        print("| %d | %.1f ms | %.2f µs | %.2f..%.2f µs |" % (n, statistics.median(times[n]) * 1e3,
                                                            statistics.median(per) * 1e6, min(per) * 1e6,
                                                            max(per) * 1e6))


if __name__ == "__main__":
    main()
