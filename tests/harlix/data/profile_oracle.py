#!/usr/bin/env python3
"""Writes the expected encoder output for the oracle profiles of tst_input_profile_codec.

The profile is spelled out here a second time, independently of the C++ fixture, and serialised
with Python's json module: compact separators, UTF-8 as is, the encoder's key order, and every
real rounded to single precision first (the record holds 32-bit floats).

Usage: profile_oracle.py VERSION...   (one profile a line on standard output)
"""
import json
import struct
import sys


def f32(value):
    return struct.unpack('<f', struct.pack('<f', value))[0]


def element(kind, index, channel=0):
    return {"kind": kind, "index": index, "channel": channel}


def role(rid, backend, key, kind, aggregate, version):
    r = {"id": rid, "backend": backend, "key": key, "kind": kind, "aggregate": aggregate}
    if version >= 3:
        r["manual"] = False
    return r


def binding(version, action, role_id, elem, mode, scale=1.0, deadzone=0.0, press=0.5, release=0.25,
            pulse_us=0, calibration=(False, False, -1.0, 0.0, 1.0), output=1.0):
    b = {"element": elem, "action": action}
    if version >= 4:
        enabled, unipolar, minimum, center, maximum = calibration
        b["calibration"] = {"enabled": enabled, "unipolar": unipolar, "minimum": f32(minimum),
                            "center": f32(center), "maximum": f32(maximum)}
    b.update({"role": role_id, "mode": mode, "scale": f32(scale), "deadzone": f32(deadzone),
              "press": f32(press), "release": f32(release), "pulse_us": pulse_us})
    if version >= 5:
        b["output"] = f32(output)
    return b


GUN_KEY = '\\\\?\\HID#VID_1234&PID_5678 "\u00e9\u65e5\u672c"'
DISPLAY = '\\\\.\\DISPLAY1 \x01\n\t"\u00fc\x7f'
SURFACE = 'main'


def profile(version):
    p = {"version": version, "game": "test-game.v1"}
    p["roles"] = [
        role("keyboard", "keyboard", "", 0, True, version),
        role("pad", "xinput", "pad-0", 2, False, version),
        role("mouse", "pointer", "mouse:0", 1, False, version),
        role("gun", "rawinput", GUN_KEY, 4, False, version),
    ]
    if version >= 6:
        p["displays"] = [{"surface": SURFACE, "display": DISPLAY}]
        p["aims"] = [{
            "xAction": "p1-x", "yAction": "p1-y", "role": "gun",
            "x": element(3, 0), "y": element(3, 1), "mode": 1,
            "sensitivityX": f32(1e-6), "sensitivityY": f32(0.0025), "speedX": f32(1.0), "speedY": f32(1.0),
            "deadzone": f32(0.12), "exponent": f32(2.2), "reverseX": False, "reverseY": True,
            "calibration": [f32(1.0), f32(0.0), f32(-0.1), f32(0.0), f32(0.95), f32(1.0 / 3.0)],
            "surface": SURFACE,
        }]
    if version >= 7:
        common = {"sensitivity": f32(0.0025), "speed": f32(1.0), "deadzone": f32(0.12), "exponent": f32(1.0)}
        lean = {"action": "lean", "role": "pad", "recenter": "recenter", "element": element(2, 2), "mode": 2}
        lean.update(common)
        lean["reverse"] = False
        crouch = {"action": "crouch", "role": "pad", "recenter": "recenter", "element": element(2, 3), "mode": 2}
        crouch.update(common)
        crouch["reverse"] = True
        p["positions"] = [lean, crouch]
    bindings = [
        binding(version, "coin", "keyboard", element(0, 6), 0),
        binding(version, "start", "pad", element(1, 0), 0),
        binding(version, "wheel", "pad", element(2, 0), 1, deadzone=0.12),
        binding(version, "throttle", "pad", element(2, 5), 1,
                calibration=(True, True, 0.0, 0.0, 1.0) if version >= 4 else (False, False, -1.0, 0.0, 1.0)),
        binding(version, "spin", "mouse", element(3, 2), 2, scale=1.0 / 3.0),
        binding(version, "cursor-x", "mouse", element(4, 0), 3),
    ]
    if version >= 5:
        bindings.append(binding(version, "wheel", "keyboard", element(0, 80), 5, output=-1.0))
    bindings.append(binding(version, "p1-trigger", "pad", element(1, 7), 4, press=0.007874015718698502,
                            release=0.0, pulse_us=250000))
    p["bindings"] = bindings
    return p


if __name__ == "__main__":
    for version in sys.argv[1:]:
        # Compact output never holds a raw line break: those inside strings are escaped.
        text = json.dumps(profile(int(version)), separators=(",", ":"), ensure_ascii=False)
        sys.stdout.buffer.write(text.encode("utf-8") + b"\n")
