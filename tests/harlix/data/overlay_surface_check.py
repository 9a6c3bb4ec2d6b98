#!/usr/bin/env python3
"""The overlay shared-memory file seen from a second implementation, through Python's mmap.

The layout is spelled out here again, independently of the C++ handle, so that the two agree on
the bytes in both directions: the C++ side creates a file and this script checks it, or this
script creates a file and plays the core's end of the event ring for the C++ side to read.

Usage:
  overlay_surface_check.py check-created PATH      header, slot heads, exact size, sparse
  overlay_surface_check.py create PATH             a fresh file as a core-side tool would make it
  overlay_surface_check.py push PATH GENERATION N  N events as the core (kind 4, code i, x -i, y i*7)
  overlay_surface_check.py read PATH               every event the front end pushed, one JSON a line
Prints "ok" (or the events) and exits 0, or prints what is wrong and exits 1.
"""
import json
import mmap
import os
import struct
import sys

FILE_SIZE = 124_269_632
RING = 56
CAPACITY = 512
EVENT = 24
OVERLAY_SLOTS = (12_352, 58_994_816)
STATISTICS_SLOTS = (117_977_280, 121_123_456)

# Header word offsets.
MAGIC, VERSION, SIZE, HEARTBEAT, REQUESTED, GENERATION = 0, 4, 8, 12, 16, 20
WIDTH, HEIGHT, SCALE, FOCUS, WRITE, READ, OVERFLOW, CLOSE = 24, 28, 32, 36, 40, 44, 48, 52


def fail(message):
    print(message)
    sys.exit(1)


def u32(view, offset):
    return struct.unpack_from('<I', view, offset)[0]


def put(view, offset, value):
    struct.pack_into('<I', view, offset, value & 0xFFFFFFFF)


def mapped(path):
    handle = open(path, 'r+b')
    return handle, mmap.mmap(handle.fileno(), FILE_SIZE)


def check_created(path):
    status = os.stat(path)
    if status.st_size != FILE_SIZE:
        fail(f"size {status.st_size}")
    if status.st_blocks * 512 >= FILE_SIZE // 2:
        fail(f"not sparse: {status.st_blocks * 512} bytes allocated")
    handle, view = mapped(path)
    with handle, view:
        if view[0:4] != b'1FVO':
            fail(f"magic bytes {view[0:4]!r}")
        expected = {MAGIC: 0x4F564631, VERSION: 2, SIZE: FILE_SIZE, HEARTBEAT: 0, REQUESTED: 0, GENERATION: 0,
                    WIDTH: 0, HEIGHT: 0, SCALE: 1000, FOCUS: 1, WRITE: 0, READ: 0, OVERFLOW: 0, CLOSE: 0}
        for offset, value in expected.items():
            if u32(view, offset) != value:
                fail(f"header word {offset} is {u32(view, offset)}, expected {value}")
        if any(view[RING:OVERLAY_SLOTS[0]]):
            fail("ring not zero")
        for slot in OVERLAY_SLOTS:
            if any(view[slot:slot + 28]):
                fail(f"overlay slot {slot} head not zero")
        for slot in STATISTICS_SLOTS:
            words = struct.unpack_from('<7I', view, slot)
            if words != (0, 0, 0, 0, 4000, 0, 0):
                fail(f"statistics slot {slot} head {words}")
            if any(view[slot + 28:slot + 412]):
                fail(f"statistics slot {slot} title not zero")
    print("ok")


def create(path):
    with open(path, 'xb') as handle:
        handle.truncate(FILE_SIZE)
    handle, view = mapped(path)
    with handle, view:
        for offset, value in ((VERSION, 2), (SIZE, FILE_SIZE), (SCALE, 1000), (FOCUS, 1)):
            put(view, offset, value)
        for slot in STATISTICS_SLOTS:
            put(view, slot + 16, 4000)
        put(view, MAGIC, 0x4F564631)
    print("ok")


def push(path, generation, count):
    handle, view = mapped(path)
    with handle, view:
        put(view, GENERATION, generation)
        for i in range(count):
            written, read = u32(view, WRITE), u32(view, READ)
            if (written - read) & 0xFFFFFFFF >= CAPACITY:
                put(view, OVERFLOW, 1)
                fail(f"ring full after {i}")
            at = RING + (written % CAPACITY) * EVENT
            struct.pack_into('<IIiiII', view, at, 4, i, -i, i * 7, 1, u32(view, GENERATION))
            put(view, WRITE, written + 1)
    print("ok")


def read(path):
    handle, view = mapped(path)
    with handle, view:
        while True:
            read, written = u32(view, READ), u32(view, WRITE)
            if read == written:
                break
            at = RING + (read % CAPACITY) * EVENT
            kind, code, x, y, flags, generation = struct.unpack_from('<IIiiII', view, at)
            print(json.dumps({"kind": kind, "code": code, "x": x, "y": y, "flags": flags, "generation": generation}))
            put(view, READ, read + 1)


def main(arguments):
    if len(arguments) < 2:
        fail(__doc__)
    command, path = arguments[0], arguments[1]
    if command == 'check-created':
        check_created(path)
    elif command == 'create':
        create(path)
    elif command == 'push':
        push(path, int(arguments[2]), int(arguments[3]))
    elif command == 'read':
        read(path)
    else:
        fail(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
