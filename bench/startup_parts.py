#!/usr/bin/env python3
"""The sample run split in two parts, two builds side by side.

    bench/startup_parts.py BASELINE_PDE_HOST CANDIDATE_PDE_HOST [PAIRS]

Each round runs, for both builds, the sample run (startup_pairs.py's) and the same script without
its render lines, the four in one order and the next round in the reverse order. The renders'
part is the sample's wall time less the no-render script's, round by round. Printed: each
build's medians, and the candidate's ratio to the baseline for the sample, the no-render script
and the renders (median, p5, p95). Two warm-up rounds are not counted.
"""
import os
import statistics
import sys
import tempfile

from startup_pairs import EXAMPLES, run_once


def spread(values):
    q = statistics.quantiles(values, n=20)
    return f"{statistics.median(values):.3f} p5 {q[0]:.3f} p95 {q[-1]:.3f}"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    hosts = sys.argv[1:3]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    with tempfile.TemporaryDirectory() as folder:
        sample = os.path.join(EXAMPLES, "sample.script")
        no_render = os.path.join(folder, "no-render.script")
        with open(sample) as src, open(no_render, "w") as dst:
            dst.writelines(line for line in src if not line.startswith("render "))
        scripts = [sample, no_render]
        order = [(h, s) for h in range(2) for s in range(2)]
        times = {key: [] for key in order}
        for i in range(rounds + 2):
            for h, s in order if i % 2 == 0 else reversed(order):
                t = run_once(hosts[h], folder, scripts[s])
                if i >= 2:
                    times[(h, s)].append(t)
    renders = [[a - b for a, b in zip(times[(h, 0)], times[(h, 1)])] for h in range(2)]
    print(f"rounds {rounds}")
    for h in range(2):
        print(f"{hosts[h]}: sample {statistics.median(times[(h, 0)]) * 1e3:.1f} ms, "
              f"no-render script {statistics.median(times[(h, 1)]) * 1e3:.1f} ms, renders {statistics.median(renders[h]) * 1e3:.1f} ms")
    print("ratio candidate/baseline, sample", spread([c / b for c, b in zip(times[(1, 0)], times[(0, 0)])]))
    print("ratio candidate/baseline, no-render script", spread([c / b for c, b in zip(times[(1, 1)], times[(0, 1)])]))
    print("ratio candidate/baseline, renders", spread([c / b for c, b in zip(renders[1], renders[0])]))


if __name__ == "__main__":
    main()
