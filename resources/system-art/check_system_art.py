#!/usr/bin/env python3
"""Checks the systems page's artwork: each drawing is at its path, with the width, height and
view box the page lays it out by, and loads nothing from outside the file."""
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

EXPECTED = {"igspc.svg": (240, 191), "viper.svg": (360, 112), "sega-nu.svg": (488, 171)}
SVG = "{http://www.w3.org/2000/svg}"


def check(folder: Path) -> list[str]:
    problems = []
    for name, (width, height) in EXPECTED.items():
        path = folder / name
        if not path.is_file():
            problems.append(f"{name}: missing")
            continue
        root = ElementTree.parse(path).getroot()
        if root.tag != SVG + "svg":
            problems.append(f"{name}: not an SVG drawing")
            continue
        size = (root.get("width"), root.get("height"))
        if size != (str(width), str(height)):
            problems.append(f"{name}: size {size}, expected {(width, height)}")
        if root.get("viewBox") != f"0 0 {width} {height}":
            problems.append(f"{name}: view box {root.get('viewBox')}")
        for element in root.iter():
            tag = element.tag.removeprefix(SVG)
            if tag in ("image", "script", "text", "use", "foreignObject"):
                problems.append(f"{name}: holds a {tag} element")
    return problems


if __name__ == "__main__":
    found = check(Path(sys.argv[1]))
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
