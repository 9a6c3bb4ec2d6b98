#!/usr/bin/env python3
"""The card performance run's figures beside a bare Qt timer, both on the same two cores.

card-performance.py [BUILD_DIR] [CORES]

Runs the CTest row selftest_sd3_card_performance of BUILD_DIR (default build/test) while
orvanel_bare_timer ticks every 100 ms, both pinned to CORES (default "0,1"), and prints each
step's call time and largest tick gap beside the bare timer's largest gap, with the goals: every
call under 16 ms, every gap within 50 ms of the bare timer's. Exit code 0 when every step meets
both, 1 when one misses, 2 when the run did not pass.
"""
import json
import os
import subprocess
import sys

MARK = "CARD_PERF "
INVOKE_GOAL_MS = 16.0
GAP_MARGIN_MS = 50.0


def pinned(cores):
    chosen = {int(core) for core in cores.split(",")}
    return lambda: os.sched_setaffinity(0, chosen)


def main(build, cores):
    bare = subprocess.Popen([os.path.join(build, "benchmarks/selftest/orvanel_bare_timer")],
                            stdout=subprocess.PIPE, text=True, preexec_fn=pinned(cores))
    run = subprocess.run(["ctest", "--test-dir", build, "-R", "^selftest_sd3_card_performance$", "-V"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, preexec_fn=pinned(cores))
    bare.terminate()
    lines = bare.communicate()[0].split()
    bare_gap = float(lines[-1]) if lines else float("nan")

    records = []
    for line in run.stdout.splitlines():
        # The run's own lines; the test's command line names the mark too.
        at = line.find(MARK + "{")
        if at >= 0:
            records.append(json.loads(line[at + len(MARK):]))
    if run.returncode != 0 or not records:
        print(run.stdout[-4000:], file=sys.stderr)
        return 2

    print(f"bare 100 ms timer, largest gap: {bare_gap:.1f} ms (cores {cores})")
    print("| step | invokeMs | maxTickGapMs | meets |")
    print("|---|---|---|---|")
    missed = 0
    for record in records:
        meets = record["invokeMs"] < INVOKE_GOAL_MS and record["maxTickGapMs"] <= bare_gap + GAP_MARGIN_MS
        missed += not meets
        print(f"| {record['step']} | {record['invokeMs']:.2f} | {record['maxTickGapMs']:.1f} | {'yes' if meets else 'no'} |")
    print(f"{len(records) - missed} of {len(records)} steps meet both goals")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/test", sys.argv[2] if len(sys.argv) > 2 else "0,1"))
