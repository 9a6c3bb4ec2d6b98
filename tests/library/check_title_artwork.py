#!/usr/bin/env python3
"""Checks the shipped title-artwork table against its images and the game information table.

Usage: check_title_artwork.py <game-backgrounds folder> <game-information.json>
"""

import hashlib
import json
import os
import sys


def main():
    folder, information_path = sys.argv[1], sys.argv[2]
    with open(os.path.join(folder, "title-artwork.json"), encoding="utf-8") as source:
        artwork = json.load(source)
    with open(information_path, encoding="utf-8") as source:
        information = json.load(source)

    failures = []
    titles = artwork.get("titles", {})
    aliases = artwork.get("aliases", {})
    if len(titles) != 27:
        failures.append(f"{len(titles)} titles, expected 27")
    if len(aliases) != 50:
        failures.append(f"{len(aliases)} aliases, expected 50")
    for game, target in aliases.items():
        if target not in titles:
            failures.append(f"alias {game} names {target}, which is no title")
    if set(titles) != set(information.get("titles", {})):
        failures.append("title keys differ from game-information.json: "
                        + ", ".join(sorted(set(titles) ^ set(information.get("titles", {})))))

    kinds = {"png": 0, "bmp": 0}
    for key, entry in titles.items():
        name = entry.get("file", "")
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            failures.append(f"{key}: {name} is missing")
            continue
        with open(path, "rb") as image:
            data = image.read()
        if hashlib.sha256(data).hexdigest() != entry.get("sha256"):
            failures.append(f"{key}: the digest of {name} does not match")
        if data.startswith(b"\x89PNG\r\n\x1a\n") and name.endswith(".png"):
            kinds["png"] += 1
        elif data.startswith(b"BM") and name.endswith(".bmp"):
            kinds["bmp"] += 1
        else:
            failures.append(f"{key}: {name} is neither a PNG nor a Windows bitmap of its name")
        focal = entry.get("focalY")
        if not isinstance(focal, (int, float)) or not 0 <= focal <= 1:
            failures.append(f"{key}: focalY {focal!r} is not within 0 to 1")
        if not entry.get("representativeId", "").startswith(key.split(".")[0] + "."):
            failures.append(f"{key}: representativeId is not a game of its system")
    if kinds != {"png": 25, "bmp": 2}:
        failures.append(f"image kinds {kinds}, expected 25 PNG and 2 BMP")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
