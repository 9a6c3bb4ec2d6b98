#!/usr/bin/env python3
"""Takes one ready image slot of an overlay file as a core would, through Python's mmap, with the
layout spelled out here again, independently of the C++ writers.

Usage:
  overlay_slots_check.py overlay PATH INDEX      an overlay frame slot
  overlay_slots_check.py statistics PATH INDEX   a statistics slot
Prints one JSON object (the slot's words, its title and the SHA-256 of its pixel rows) and leaves
the slot free, or prints what is wrong and exits 1.
"""
import hashlib
import json
import mmap
import struct
import sys

FILE_SIZE = 124_269_632
OVERLAY_SLOTS = (12_352, 58_994_816)
STATISTICS_SLOTS = (117_977_280, 121_123_456)
FREE, READY, READING = 0, 2, 3


def fail(message):
    print(message)
    sys.exit(1)


def u32(view, offset):
    return struct.unpack_from('<I', view, offset)[0]


def main(arguments):
    if len(arguments) != 3 or arguments[0] not in ('overlay', 'statistics'):
        fail(__doc__)
    kind, path, index = arguments[0], arguments[1], int(arguments[2])
    with open(path, 'r+b') as handle, mmap.mmap(handle.fileno(), FILE_SIZE) as view:
        slot = (OVERLAY_SLOTS if kind == 'overlay' else STATISTICS_SLOTS)[index]
        if u32(view, slot) != READY:
            fail(f"slot state {u32(view, slot)}")
        struct.pack_into('<I', view, slot, READING)
        result = {"width": u32(view, slot + 8), "height": u32(view, slot + 12)}
        if kind == 'overlay':
            result.update(generation=u32(view, slot + 4), frame=u32(view, slot + 16),
                          contentWidth=u32(view, slot + 20), contentHeight=u32(view, slot + 24))
            pixels = slot + 28
        else:
            result.update(sequence=u32(view, slot + 4), scaleMilli=u32(view, slot + 16), mode=u32(view, slot + 20),
                          corner=u32(view, slot + 24))
            title = bytes(view[slot + 28:slot + 412])
            result["title"] = title[:title.index(b'\0')].decode('utf-8')
            pixels = slot + 412
        size = result["width"] * result["height"] * 4
        result["sha256"] = hashlib.sha256(view[pixels:pixels + size]).hexdigest()
        struct.pack_into('<I', view, slot, FREE)
    print(json.dumps(result, ensure_ascii=False))


if __name__ == '__main__':
    main(sys.argv[1:])
