#!/usr/bin/env python3
"""Two commands side by side, as whole processes: the ratio of their wall times.

    bench/command_pairs.py PAIRS "[NAME=VALUE ...] COMMAND ARGS..." "[NAME=VALUE ...] COMMAND ARGS..."

Each pair runs both commands in turn, the order alternating pair by pair, and takes the second
command's wall time over the first's; the ratio's median and spread over the pairs is the figure.
Leading NAME=VALUE words set the environment of that command only, so that one build can be
compared with itself under another setting, or with a copy of its libraries
(LD_LIBRARY_PATH=DIR). Two warm-up pairs are not counted; a command that fails ends the run.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def parse(text):
    words, env = shlex.split(text), dict(os.environ)
    while words and "=" in words[0] and not words[0].startswith(("/", ".")):
        name, value = words.pop(0).split("=", 1)
        env[name] = value
    return words, env


def timed(command):
    words, env = command
    start = time.perf_counter()
    done = subprocess.run(words, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{words[0]} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return elapsed


def paired(run_first, run_second, pairs):
    """Runs the two (callables giving a wall time) side by side, the order alternating pair by pair,
    two warm-up pairs not counted. Gives the first's times, the second's, and second/first."""
    firsts, seconds, ratios = [], [], []
    for i in range(pairs + 2):
        if i % 2:
            a = run_first()
            b = run_second()
        else:
            b = run_second()
            a = run_first()
        if i < 2:
            continue
        firsts.append(a)
        seconds.append(b)
        ratios.append(b / a)
    return firsts, seconds, ratios


def spread(ratios):
    """The ratios' median and spread as the benchmarks print them."""
    q = statistics.quantiles(ratios, n=20)
    return (f"median {statistics.median(ratios):.3f} p5 {q[0]:.3f} p95 {q[-1]:.3f} "
            f"min {min(ratios):.3f} max {max(ratios):.3f}")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    pairs = int(sys.argv[1])
    first, second = parse(sys.argv[2]), parse(sys.argv[3])
    firsts, seconds, ratios = paired(lambda: timed(first), lambda: timed(second), pairs)
    print(f"pairs {pairs}")
    print(f"first wall median {statistics.median(firsts) * 1e3:.2f} ms, second {statistics.median(seconds) * 1e3:.2f} ms")
    print(f"ratio second/first {spread(ratios)}")


if __name__ == "__main__":
    main()
