#!/usr/bin/env python3
"""Checks that the areas of src/ build on each other one way only.

The order of the areas is the Layout table of README.md, bottom up: the rows that name a folder
`src/<area>/`. An area may include its own headers and those of the areas in earlier rows; an
include of a later row's header is reported with the file and line, and the check fails. Every
folder of src/ must have a row, so a new area is placed in the order before it can build on others.

The test folders are not read: several of their cases run an area together with the ones above
it on purpose (the lock shared by every area that takes it, programs built from the start-up).

Every file below src/ is read, whatever its name ends with (a table in a ".inc" file is included as
well as a header), except the CMake lists. A file placed directly in src/ belongs to no area and is
reported. Includes are read as the preprocessor reads them: a backslash at the end of a line joins
the next one, a comment counts as a space, and every form it takes counts ("#include <x.h>",
"#include"x.h"", "# include", "%:include", "#include_next", "#import").

An include is resolved as the compiler finds it: a quoted name beside the including file first,
then, quoted or not, as a path below src/ ("packages/manifest.h"), then as a bare name in the area
folders that every library puts on the include path of what links it. A bare name that exists in
several areas and not in the including one is reported when any of them is not below.

usage: area_layering.py [ROOT]   (ROOT: the project folder; the default is this script's parent)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*(?:#|%:)\s*(?:include|include_next|import)\s*(?:"([^"]+)"|<([^>]+)>)')
CMAKE_FILES = ("CMakeLists.txt",)
CMAKE_SUFFIXES = (".cmake",)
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


def is_cmake(name):
    return name in CMAKE_FILES or name.endswith(CMAKE_SUFFIXES)


def files_below(folder):
    for directory, subfolders, names in os.walk(folder):
        subfolders.sort()
        for name in sorted(names):
            if not is_cmake(name):
                yield os.path.join(directory, name)


RAW_PREFIX = re.compile(r"(?:^|[^A-Za-z0-9_])(?:u8|u|U|L)?R$")


def raw_prefix(before):
    """Whether the text before a double quote makes it the start of a raw string (R"x(...)x")."""
    return RAW_PREFIX.search(" " + before) is not None


def logical_lines(text):
    """(number, line) of each line of a source text as the preprocessor reads its directives: a
    backslash ending a line joins the next one, a comment is one space, and the number is that of
    the line the logical line starts on."""
    # Splice continued lines, keeping the line number of every character left.
    chars, numbers = [], []
    number, i, size = 1, 0, len(text)
    while i < size:
        char = text[i]
        if char == "\\":
            j = i + 1
            while j < size and text[j] in " \t\r":  # compilers accept blanks after the backslash
                j += 1
            if j < size and text[j] == "\n":
                number += 1
                i = j + 1
                continue
        chars.append(char)
        numbers.append(number)
        if char == "\n":
            number += 1
        i += 1

    # Comments become a space; a quoted text is left whole, and ends at its line's end at the latest
    # (a stray quote then hides nothing past its own line).
    lines, line, start = [], [], None
    i, size = 0, len(chars)

    def end_line():
        lines.append((start, "".join(line)))

    while i < size:
        char = chars[i]
        if start is None:
            start = numbers[i]
        following = chars[i + 1] if i + 1 < size else ""
        if char == "/" and following == "/":
            while i < size and chars[i] != "\n":
                i += 1
            continue
        if char == "/" and following == "*":
            i += 2
            while i < size and not (chars[i] == "*" and i + 1 < size and chars[i + 1] == "/"):
                i += 1
            i += 2
            line.append(" ")
            continue
        if char == '"' and raw_prefix("".join(line[-3:])):
            # A raw string, maybe over several lines, ends only at its own delimiter.
            opening = "".join(chars[i:i + 18]).split("(", 1)[0]
            closing = list(")" + opening[1:] + '"')
            end = i + len(opening) + 1
            while end < size and chars[end:end + len(closing)] != closing:
                end += 1
            end = min(size, end + len(closing))
            line.extend(chars[i:end])
            i = end
            continue
        if char in "\"'" and not (char == "'" and line and (line[-1].isalnum() or line[-1] == "_")):
            # A digit separator (1'000) or a prefix (u8'x', L"x") follows a letter or digit; only
            # the separator is no quote, and a prefixed literal holds no comment worth finding.
            line.append(char)
            i += 1
            while i < size and chars[i] != "\n":
                line.append(chars[i])
                i += 1
                if chars[i - 1] == "\\" and i < size and chars[i] != "\n":
                    line.append(chars[i])
                    i += 1
                elif chars[i - 1] == char:
                    break
            continue
        if char == "\n":
            end_line()
            line, start = [], None
        else:
            line.append(char)
        i += 1
    if start is not None:
        end_line()
    return lines


def area_of(path, src):
    """The area of a path below src/<area>/, else None."""
    parts = os.path.relpath(path, src).split(os.sep)
    return parts[0] if len(parts) >= 2 and parts[0] not in (os.curdir, os.pardir) else None


def check(root):
    order = layout_order(os.path.join(root, "README.md"))
    src = os.path.join(root, "src")
    problems = []

    for name in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, name)):
            if name not in order:
                problems.append("src/%s/: an area without a row in the README's Layout table" % name)
        elif not is_cmake(name):
            problems.append("src/%s: a file outside every area folder, so in no row of the Layout table" % name)

    folders = [os.path.join(src, area) for area in sorted(order)]

    def resolve(including, name, quoted):
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if quoted and os.path.isfile(beside):
            return [beside]
        below_src = os.path.normpath(os.path.join(src, name))
        if os.path.isfile(below_src):
            return [below_src]
        return [os.path.join(folder, name) for folder in folders if os.path.isfile(os.path.join(folder, name))]

    for area in sorted(order, key=order.get):
        for path in files_below(os.path.join(src, area)):
            with open(path, encoding="utf-8", errors="replace") as text:
                lines = logical_lines(text.read())
            for number, line in lines:
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1) if match.group(1) is not None else match.group(2)
                targets = resolve(path, name, match.group(1) is not None)
                owners = sorted({owner for owner in (area_of(t, src) for t in targets) if owner})
                if area in owners:
                    continue  # its own area's header wins where a name exists more than once
                higher = [owner for owner in owners if order.get(owner, order[area]) >= order[area]]
                if higher:
                    shown = ", ".join("src/%s/" % owner for owner in higher)
                    problems.append("%s:%d: area %s includes \"%s\" of %s, which is not below it"
                                    % (os.path.relpath(path, root), number, area, name, shown))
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
