#!/usr/bin/env python3
"""Plays the private test devices of the live input run.

live-feeder.py STDERR INVENTORY

Follows the run's standard error (a file the run writes) and, on each "ORVANEL_LIVE_STEP n" line,
rewrites the mock input service's inventory (ORVANEL_MOCK_INPUT_INVENTORY) for that step, atomically:
"Orvanel private pad" (a PlayStation pad) and a raw device with 81 buttons throughout, both captured
by the service (the editor reads only captured devices); the pad's
left stick x axis at 0.5 from step 2 and back at 0 from step 3; the pad's east button as the learn
result from step 5 and button 73 of the raw device from step 9. Lines it does not know are skipped.
It ends when the file has not grown for a while after the run's last step, or when killed.
"""
import json
import os
import re
import sys
import time

STEP = re.compile(r"ORVANEL_LIVE_STEP (\d+)")
LAST_STEP = 12


def element(kind, index):
    return {"kind": kind, "index": index, "channel": 0}


def pad(step):
    device = {
        "id": 51, "backend": "sdl3", "key": "private-pad", "name": "Orvanel private pad", "kind": 2,
        "reportedType": "ps5", "vendorId": 0, "productId": 0, "pointerDomain": 0,
        "elements": [element(1, i) for i in range(16)] + [element(2, i) for i in range(6)],
        "connected": True, "captured": True, "mode": 0,
        "values": [{"element": element(2, 0), "value": 0.5 if step == 2 else 0.0}],
    }
    if 5 <= step < 9:
        device["learn"] = {"state": 2, "element": element(1, 1), "value": 1.0}
    return device


def raw(step):
    device = {
        "id": 52, "backend": "raw", "key": "raw-buttons", "name": "Orvanel raw buttons", "kind": 3,
        "reportedType": "", "vendorId": 1, "productId": 52, "pointerDomain": 0,
        "elements": [element(1, i) for i in range(81)],
        "connected": True, "captured": True, "mode": 0,
    }
    if step >= 9:
        device["learn"] = {"state": 2, "element": element(1, 73), "value": 1.0}
    return device


def write(path, step):
    partial = path + ".part"
    with open(partial, "w", encoding="utf-8") as out:
        json.dump({"devices": [pad(step), raw(step)]}, out)
    os.replace(partial, path)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    log, inventory = sys.argv[1], sys.argv[2]
    write(inventory, 0)
    offset = 0
    pending = ""
    last = -1
    quiet_since = time.monotonic()
    while True:
        try:
            with open(log, "r", encoding="utf-8", errors="replace") as source:
                source.seek(offset)
                text = source.read()
                offset = source.tell()
        except FileNotFoundError:
            text = ""
        if text:
            quiet_since = time.monotonic()
        pending += text
        lines = pending.split("\n")
        pending = lines.pop()
        for line in lines:
            match = STEP.search(line)
            if match:
                step = int(match.group(1))
                if step != last:
                    write(inventory, step)
                    last = step
        if last >= LAST_STEP and time.monotonic() - quiet_since > 5:
            return 0
        time.sleep(0.02)


if __name__ == "__main__":
    sys.exit(main())
