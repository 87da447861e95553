#!/usr/bin/env python3
"""The sample run (five renders and a saved ticket) as a whole process, two builds side by side.

    bench/startup_pairs.py BASELINE_PDE_HOST CANDIDATE_PDE_HOST [PAIRS]

Each pair runs both programs on the same sample in turn, the order alternating pair by pair, and
takes the candidate's wall time over the baseline's; the ratio's median and spread over the pairs
is the figure, so a drift of the machine's speed falls on both sides alike. Two warm-up pairs are
not counted.
"""
import os
import statistics
import sys
import tempfile

from command_pairs import paired, spread, timed

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")


def run_once(host, folder, script=os.path.join(EXAMPLES, "sample.script")):
    args = [host, "--ppd", os.path.join(EXAMPLES, "KP240MNC.ppd"), "--script", script,
            "--render", folder, "--save-ticket", os.path.join(folder, "job-ticket.xml")]
    return timed((args, dict(os.environ)))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    baseline, candidate = sys.argv[1], sys.argv[2]
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        base_times, cand_times, ratios = paired(lambda: run_once(baseline, b), lambda: run_once(candidate, a), pairs)
    print(f"pairs {pairs}")
    print(f"baseline wall median {statistics.median(base_times) * 1e3:.1f} ms")
    print(f"candidate wall median {statistics.median(cand_times) * 1e3:.1f} ms")
    print(f"ratio candidate/baseline {spread(ratios)}")


if __name__ == "__main__":
    main()
