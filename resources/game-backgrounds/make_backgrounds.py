#!/usr/bin/env python3
"""Writes the built-in title backgrounds and their table, "title-artwork.json".

The images are placeholders of our own: 640 by 360 pixels, a top-to-bottom gradient between two
colours derived from the title key, with a faint light band at the title's focal point. They carry
no text, logo or artwork of any game. Standard library only; run it from anywhere:

    python3 resources/game-backgrounds/make_backgrounds.py

Every colour varies by row only, so each picture compresses to a few kilobytes: PNG rows filter to
zeros, and the two Windows bitmaps are 8-bit run-length encoded.
"""

import hashlib
import json
import os
import struct
import zlib

WIDTH = 640
HEIGHT = 360
HERE = os.path.dirname(os.path.abspath(__file__))

# Title key, image file, the game the image stands for, vertical focal point (None: not given).
TITLES = [
    ("igspc.pm1plus", "igspc.pm1plus-m302nc.png", "igspc.pm1plus-m302nc", 0.42),
    ("igspc.pm2", "igspc.pm2-m103cn.png", "igspc.pm2-m103cn", 0.4),
    ("igspc.pm2008", "igspc.pm2008-m203cn.png", "igspc.pm2008-m203cn", 0.43),
    ("igspc.pm3", "igspc.pm3-m100cn.png", "igspc.pm3-m100cn", 0.46),
    ("igspc.rf4", "igspc.rf4-e201cn.png", "igspc.rf4-e201cn", 0.43),
    ("igspc.rf5", "igspc.rf5-m102cn.png", "igspc.rf5-m102cn", 0.43),
    ("igspc.sd1", "igspc.sd1-m112cn.png", "igspc.sd1-m112cn", 0.71),
    ("igspc.sd2", "igspc.sd2-m207cnc.png", "igspc.sd2-m207cnc", 0.59),
    ("igspc.sd3", "igspc.sd3-m109cn.png", "igspc.sd3-m109cn", 0.43),
    ("igspc.szz", "igspc.szz-m116cn.png", "igspc.szz-m116cn", 0.44),
    ("igspc.wedo2", "igspc.wedo2-m208tw.png", "igspc.wedo2-m208tw", 0.43),
    ("konami-viper.boxingm", "konami-viper.boxingm.png", "konami-viper.boxingm", 0.5),
    ("konami-viper.code1d", "konami-viper.code1d.png", "konami-viper.code1d", 0.5),
    ("konami-viper.gticlub2", "konami-viper.gticlub2ea.png", "konami-viper.gticlub2ea", 0.5),
    ("konami-viper.jpark3", "konami-viper.jpark3.bmp", "konami-viper.jpark3", 0.3),
    ("konami-viper.mfightc", "konami-viper.mfightc.png", "konami-viper.mfightc", 0.5),
    ("konami-viper.mocapb", "konami-viper.mocapbj.png", "konami-viper.mocapbj", 0.34),
    ("konami-viper.mocapglf", "konami-viper.mocapglf.png", "konami-viper.mocapglf", 0.5),
    ("konami-viper.p911", "konami-viper.p911j.png", "konami-viper.p911j", 0.5),
    ("konami-viper.p9112", "konami-viper.p9112.bmp", "konami-viper.p9112", 0.45),
    ("konami-viper.ppp2nd", "konami-viper.ppp2nd.png", "konami-viper.ppp2nd", 0.5),
    ("konami-viper.sscopefh", "konami-viper.sscopefh.png", "konami-viper.sscopefh", 0.43),
    ("konami-viper.sscopex", "konami-viper.sscopexu.png", "konami-viper.sscopexu", 0.5),
    ("konami-viper.thrild2", "konami-viper.thrild2j.png", "konami-viper.thrild2j", 0.5),
    ("konami-viper.tsurugi", "konami-viper.tsurugij.png", "konami-viper.tsurugij", 0.47),
    ("konami-viper.wcombat", "konami-viper.wcombatj.png", "konami-viper.wcombatj", 0.5),
    ("konami-viper.xtrial", "konami-viper.xtrial.png", "konami-viper.xtrial", 0.5),
]

# Title key to the game ids that show it.
ALIASES = {
    "igspc.pm2008": ["igspc.pm2008-m203cn"],
    "igspc.pm3": ["igspc.pm3-m100cn"],
    "igspc.rf4": ["igspc.rf4-e201cn"],
    "igspc.rf5": ["igspc.rf5-m102cn"],
    "igspc.sd1": ["igspc.sd1-m112cn"],
    "igspc.sd2": ["igspc.sd2-m207cnc"],
    "igspc.sd3": ["igspc.sd3-m109cn"],
    "igspc.szz": ["igspc.szz-m116cn"],
    "igspc.wedo2": ["igspc.wedo2-m208tw"],
    "igspc.pm2": ["igspc.pm2-m103cn"],
    "konami-viper.boxingm": ["boxingm"],
    "konami-viper.mocapglf": ["mocapglf"],
    "konami-viper.sscopefh": ["sscopefh"],
    "konami-viper.xtrial": ["xtrial"],
    "konami-viper.code1d": ["code1d", "code1db"],
    "konami-viper.gticlub2": ["gticlub2", "gticlub2ea"],
    "konami-viper.jpark3": ["jpark3", "jpark3u"],
    "konami-viper.mfightc": ["mfightc", "mfightcc"],
    "konami-viper.mocapb": ["mocapb", "mocapbj"],
    "konami-viper.p9112": ["p9112", "p9112-japan"],
    "konami-viper.ppp2nd": ["ppp2nd", "ppp2nda"],
    "konami-viper.tsurugi": ["tsurugi", "tsurugij"],
    "konami-viper.p911": ["p911", "p911-multiregion", "p911ac", "p911ed", "p911j", "p911k", "p911kc", "p911ud"],
    "konami-viper.sscopex": ["sogeki", "sscopex", "sscopex-japan", "sscopexu"],
    "konami-viper.thrild2": ["thrild2", "thrild2a", "thrild2c", "thrild2j"],
    "konami-viper.wcombat": ["wcombat", "wcombatj", "wcombatk", "wcombatu"],
}


def alias_rows():
    rows = {}
    for target, names in ALIASES.items():
        for name in names:
            game = name if name.startswith("igspc.") else "konami-viper." + name
            rows[game] = target
    return dict(sorted(rows.items()))


def colours(key):
    """Two colours from the title key: a dark top and a brighter bottom of a related hue."""
    digest = hashlib.sha256(key.encode("utf-8")).digest()
    top = tuple(24 + digest[i] % 64 for i in range(3))
    bottom = tuple(72 + digest[3 + i] % 128 for i in range(3))
    return top, bottom


def row_colours(key, focal_y):
    top, bottom = colours(key)
    centre = focal_y * (HEIGHT - 1)
    half_width = HEIGHT * 0.08
    rows = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        base = [top[c] + (bottom[c] - top[c]) * t for c in range(3)]
        distance = abs(y - centre) / half_width
        glow = 0.14 * max(0.0, 1.0 - distance * distance)
        rows.append(tuple(int(round(v + (255 - v) * glow)) for v in base))
    return rows


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for colour in rows:
        # Filter 1 (Sub): the first pixel as it is, then zeros for the rest of a one-colour row.
        raw.append(1)
        raw.extend(bytes(colour))
        raw.extend(bytes(3 * (WIDTH - 1)))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def bmp(rows):
    # A 256-colour palette sampled along the rows; each row takes its nearest entry.
    palette = [rows[round(i * (HEIGHT - 1) / 255)] for i in range(256)]

    def nearest(colour):
        return min(range(256), key=lambda i: sum((palette[i][c] - colour[c]) ** 2 for c in range(3)))

    pixels = bytearray()
    for colour in reversed(rows):  # bottom-up
        index = nearest(colour)
        left = WIDTH
        while left:
            run = min(255, left)
            pixels += bytes((run, index))
            left -= run
        pixels += b"\x00\x00"  # end of line
    pixels[-2:] = b"\x00\x01"  # end of bitmap
    colour_table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + 40 + len(colour_table)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 1, len(pixels), 2835, 2835, 256, 0)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + colour_table + bytes(pixels)


def main():
    titles = {}
    for key, name, representative, focal_y in TITLES:
        rows = row_colours(key, focal_y)
        data = bmp(rows) if name.endswith(".bmp") else png(rows)
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)
        titles[key] = {
            "file": name,
            "representativeId": representative,
            "focalY": focal_y,
            "sha256": hashlib.sha256(data).hexdigest(),
        }
    document = {"formatVersion": 1, "titles": titles, "aliases": alias_rows()}
    with open(os.path.join(HERE, "title-artwork.json"), "w", encoding="utf-8") as out:
        json.dump(document, out, indent=4, ensure_ascii=False)
        out.write("\n")


if __name__ == "__main__":
    main()
