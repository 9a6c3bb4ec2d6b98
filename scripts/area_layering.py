#!/usr/bin/env python3
"""Checks that the areas of src/ build on each other one way only.

The order of the areas is the Layout table of README.md, bottom up: the rows that name a folder
`src/<area>/`. An area may include its own headers and those of the areas in earlier rows; an
include of a later row's header is reported with the file and line, and the check fails. Every
folder of src/ must have a row, so a new area is placed in the order before it can build on others.

The test folders are not read: several of their cases run an area together with the ones above
it on purpose (the lock shared by every area that takes it, programs built from the start-up).

An include is resolved as the compiler finds it: beside the including file first, then as a path
below src/ ("packages/manifest.h"), then as a bare name in the area folders that every library
puts on the include path of what links it. A bare name that exists in several areas and not in the
including one is reported when any of them is not below.

usage: area_layering.py [ROOT]   (ROOT: the project folder; the default is this script's parent)
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
AREA_CELL = re.compile(r"`src/([A-Za-z0-9_]+)/`")


def layout_order(readme):
    """{area: row} from the Layout table of the README, the first row 0."""
    order = {}
    in_layout = False
    row = 0
    with open(readme, encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("## "):
                in_layout = line.strip() == "## Layout"
                continue
            if not in_layout or not line.startswith("|"):
                continue
            first_cell = line.split("|")[1]
            areas = AREA_CELL.findall(first_cell)
            if not areas:
                continue
            for area in areas:
                if area in order:
                    raise SystemExit("%s: src/%s/ has more than one row in the Layout table" % (readme, area))
                order[area] = row
            row += 1
    if not order:
        raise SystemExit("%s: no Layout table naming src/<area>/ folders" % readme)
    return order


def files_below(folder, suffixes):
    for directory, subfolders, names in os.walk(folder):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith(suffixes):
                yield os.path.join(directory, name)


def area_of(path, src):
    """The area of a path below src/<area>/, else None."""
    parts = os.path.relpath(path, src).split(os.sep)
    return parts[0] if len(parts) >= 2 and parts[0] not in (os.curdir, os.pardir) else None


def check(root):
    order = layout_order(os.path.join(root, "README.md"))
    src = os.path.join(root, "src")
    problems = []

    for name in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, name)) and name not in order:
            problems.append("src/%s/: an area without a row in the README's Layout table" % name)

    folders = [os.path.join(src, area) for area in sorted(order)]

    def resolve(including, name):
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(beside):
            return [beside]
        below_src = os.path.normpath(os.path.join(src, name))
        if os.path.isfile(below_src):
            return [below_src]
        return [os.path.join(folder, name) for folder in folders if os.path.isfile(os.path.join(folder, name))]

    for area in sorted(order, key=order.get):
        for path in files_below(os.path.join(src, area), SOURCE_SUFFIXES):
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    targets = resolve(path, match.group(1))
                    owners = sorted({owner for owner in (area_of(t, src) for t in targets) if owner})
                    if area in owners:
                        continue  # its own area's header wins where a name exists more than once
                    higher = [owner for owner in owners if order.get(owner, order[area]) >= order[area]]
                    if higher:
                        shown = ", ".join("src/%s/" % owner for owner in higher)
                        problems.append("%s:%d: area %s includes \"%s\" of %s, which is not below it"
                                        % (os.path.relpath(path, root), number, area, match.group(1), shown))
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print("area layering: %d include(s) against the order of the README's Layout table" % len(problems))
        return 1
    print("area layering: every include follows the order of the README's Layout table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
