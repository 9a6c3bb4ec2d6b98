#!/usr/bin/env python3
"""Checks the card performance run's log: every "CARD_PERF " line is that mark directly followed by a
JSON object with "step", "invokeMs" and "maxTickGapMs", and the steps 0 to 26 each have one line, in
order.

check-card-perf.py LOG
"""
import json
import sys

MARK = "CARD_PERF {"
LAST_STEP = 26


def main(path):
    steps = []
    with open(path, encoding="utf-8", errors="replace") as log:
        for number, line in enumerate(log, 1):
            at = line.find(MARK)
            if at < 0:
                continue
            try:
                record = json.loads(line[at + len(MARK) - 1:])
            except ValueError as error:
                print(f"line {number}: not JSON: {error}", file=sys.stderr)
                return 1
            missing = [key for key in ("step", "invokeMs", "maxTickGapMs")
                       if not isinstance(record, dict) or key not in record]
            if missing:
                print(f"line {number}: no {', '.join(missing)}", file=sys.stderr)
                return 1
            steps.append(record["step"])
            print(f"step {record['step']}: invokeMs {record['invokeMs']:.2f} maxTickGapMs {record['maxTickGapMs']:.2f}",
                  file=sys.stderr)
    if steps != list(range(LAST_STEP + 1)):
        print(f"steps logged: {steps}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
