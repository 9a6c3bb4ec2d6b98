#!/usr/bin/env python3
"""Every text marked for translation has a finished entry in the Simplified Chinese catalogue.

Runs lupdate over src/ and qml/ into a scratch catalogue, so the project's own catalogue is never
touched, and names each marked text (context and source) that the catalogue lacks, holds
unfinished or holds with an empty translation. A text that C++ or QML translates at run time is
seen here only when it is marked where it is written (tr, QCoreApplication::translate,
QT_TRANSLATE_NOOP, qsTranslate, QT_TR_NOOP ...).

Usage: catalogue_check.py SOURCE_DIR LUPDATE [CATALOGUE]
CATALOGUE defaults to resources/translations/orvanel_zh_CN.ts below SOURCE_DIR.
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SCANNED = ("src", "qml")
DEFAULT_CATALOGUE = os.path.join("resources", "translations", "orvanel_zh_CN.ts")


def messages(path):
    """(context, source, comment) -> the message element, for every message of a .ts file."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name", default="")
        for message in context.iter("message"):
            key = (name, message.findtext("source", default=""), message.findtext("comment", default=""))
            found[key] = message
    return found


def finished(message):
    translation = message.find("translation")
    if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete"):
        return False
    forms = translation.findall("numerusform")
    if forms:
        return all((form.text or "").strip() for form in forms)
    return bool((translation.text or "").strip())


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    source_dir, lupdate = argv[1], argv[2]
    catalogue = argv[3] if len(argv) == 4 else os.path.join(source_dir, DEFAULT_CATALOGUE)
    folders = [os.path.join(source_dir, folder) for folder in SCANNED if os.path.isdir(os.path.join(source_dir, folder))]
    if not folders:
        print(f"catalogue check: no {' or '.join(SCANNED)} below {source_dir}", file=sys.stderr)
        return 2

    with tempfile.TemporaryDirectory(prefix="orvanel-catalogue-") as scratch:
        marked_path = os.path.join(scratch, "marked_zh_CN.ts")
        run = subprocess.run([lupdate, "-silent", "-locations", "none", "-extensions", "cpp,h,hpp,cc,mm,qml,js",
                              *folders, "-ts", marked_path], capture_output=True, text=True)
        if run.returncode != 0 or not os.path.isfile(marked_path):
            print(f"catalogue check: lupdate failed ({run.returncode})\n{run.stdout}{run.stderr}", file=sys.stderr)
            return 2
        marked = messages(marked_path)

    entries = messages(catalogue)
    missing = sorted(key for key in marked if key not in entries or not finished(entries[key]))
    for context, source, comment in missing:
        note = f" ({comment})" if comment else ""
        state = "no entry" if (context, source, comment) not in entries else "unfinished"
        print(f"{context}: \"{source}\"{note}: {state} in {os.path.relpath(catalogue, source_dir)}")
    if missing:
        print(f"catalogue check: {len(missing)} marked texts without a finished entry", file=sys.stderr)
        return 1
    print(f"catalogue check: {len(marked)} marked texts, each with a finished entry")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
