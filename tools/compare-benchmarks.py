#!/usr/bin/env python3
"""Compares two builds of the benchmark program side by side on one pinned core.

The machines' cores change speed for seconds at a time, so the two programs run in alternating
rounds (the order swapped every round) and each round's ratio is taken while both saw the same
speed. Prints, per benchmark, the median time of each program and the median of the ratios.

    tools/compare-benchmarks.py BASE_PROGRAM NEW_PROGRAM [--filter REGEX] [--rounds N] [--core C]
"""
import argparse
import json
import statistics
import subprocess
from collections import defaultdict


def run(program, benchmark_filter, core):
    output = subprocess.run(
        ["taskset", "-c", str(core), program, "--benchmark_filter=" + benchmark_filter,
         "--benchmark_min_time=0.15", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    nanoseconds = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {b["name"]: b["real_time"] * nanoseconds[b.get("time_unit", "ns")]
            for b in json.loads(output)["benchmarks"] if b.get("run_type") == "iteration"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--filter", default="engineBlock/192000|engineTranscendentalFloor")
    parser.add_argument("--rounds", type=int, default=12)
    parser.add_argument("--core", type=int, default=5)
    args = parser.parse_args()

    times = defaultdict(lambda: {"base": [], "new": []})
    for r in range(args.rounds):
        order = ["base", "new"] if r % 2 == 0 else ["new", "base"]
        for which in order:
            for name, t in run(getattr(args, which), args.filter, args.core).items():
                times[name][which].append(t)

    for name, t in times.items():
        if not t["base"] or not t["new"]:
            print(f"{name:44s} only in the {'new' if t['new'] else 'base'} program")
            continue
        ratios = [n / b for n, b in zip(t["new"], t["base"])]
        print(f"{name:44s} base {statistics.median(t['base']) / 1000:9.1f} us   "
              f"new {statistics.median(t['new']) / 1000:9.1f} us   "
              f"new/base {statistics.median(ratios):.3f}")


if __name__ == "__main__":
    main()
