#!/usr/bin/env python3
"""Writes the program's start-up order: the functions its start runs and the compiled QML
documents it reads, in the order they are first met, one symbol per line.

The linker places these symbols first in their sections (cmake/startup-order.txt, used when the
program is linked with lld), so the code and data of a start lie on few pages instead of being
spread over the whole program, where the first touch of each function or document brings in its
neighbours too. A stale list costs nothing but that gain: symbols it names that no longer exist
are skipped, and new ones are placed after the listed ones.

Usage: scripts/startup-order.py [--output FILE] BUILT_PROGRAM...
Needs valgrind. Each program must be a test build (it ends itself on its first frame when asked);
each is started twice on fresh temporary storage roots, so both the first start of a day (the
notices) and a later one (the library) are covered. Give a build of each compiler the program is
built with (the project's GCC and Clang builds): the two name the functions made from QML
differently, and the list holds the names of every program given, the first one's first.
"""
import os
import re
import subprocess
import sys
import tempfile


def sandbox_environment(root):
    def folder(relative):
        path = os.path.join(root, relative)
        os.makedirs(path, exist_ok=True)
        return path

    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", "APPIMAGE", "ORVANEL_PORTABLE_ROOT")}
    environment.update(
        QT_QPA_PLATFORM="offscreen", ORVANEL_TEST_EXIT_ON_FIRST_FRAME="1",
        HOME=folder("home"), XDG_CONFIG_HOME=folder("xdg/config"), XDG_DATA_HOME=folder("xdg/data"),
        XDG_CACHE_HOME=folder("xdg/cache"), XDG_STATE_HOME=folder("xdg/state"),
        XDG_RUNTIME_DIR=folder("runtime"), ORVANEL_CONFIG_ROOT=folder("roots/config"),
        ORVANEL_STATE_ROOT=folder("roots/state"), ORVANEL_CACHE_ROOT=folder("roots/cache"),
        ORVANEL_LIBRARY_ROOT=folder("roots/library"), ORVANEL_CORE_DATA_ROOT=folder("roots/cores"),
        TEMP=folder("tmp"), TMP=folder("tmp"), TMPDIR=folder("tmp"))
    os.chmod(os.path.join(root, "runtime"), 0o700)
    return environment


def functions_of_start(program, environment, output):
    """The mangled names of the program's own functions that one start runs, first met first."""
    subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                    "--callgrind-out-file=" + output, program],
                   env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    program_path = os.path.realpath(program)
    objects, functions, names = {}, [], {}
    current_object = None
    with open(output, encoding="utf-8", errors="replace") as profile:
        for line in profile:
            match = re.match(r"^(c?ob)=\((\d+)\)(?: (.*))?$", line)
            if match:
                if match.group(3):
                    objects[match.group(2)] = os.path.realpath(match.group(3).strip())
                if match.group(1) == "ob":
                    current_object = objects.get(match.group(2))
                continue
            # A name is spelt out once, where its number first appears, as caller or callee.
            match = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line)
            if match:
                if match.group(3):
                    # A recursive call's name carries its depth ("'2"); the symbol does not.
                    names[match.group(2)] = re.sub(r"'\d+$", "", match.group(3).strip())
                name = names.get(match.group(2), "")
                if match.group(1) == "fn" and current_object == program_path and name.startswith("_Z"):
                    functions.append(name)
    return functions


def compiled_document_data(functions):
    """The compiled unit of every QML document whose compiled functions ran."""
    documents = []
    for name in functions:
        match = re.search(r"21QmlCacheGeneratedCode(\d+)(_qt_qml_\w+)", name)
        if match:
            document = match.group(2)[:int(match.group(1))]
            symbol = "_ZN21QmlCacheGeneratedCode%d%s7qmlDataE" % (len(document), document)
            documents.append(symbol)
    return documents


def main():
    arguments = sys.argv[1:]
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = os.path.join(source, "cmake", "startup-order.txt")
    if len(arguments) >= 2 and arguments[0] == "--output":
        output = arguments[1]
        arguments = arguments[2:]
    if not arguments:
        sys.exit(__doc__)
    order = []
    with tempfile.TemporaryDirectory() as work:
        for number, program in enumerate(arguments):
            environment = sandbox_environment(os.path.join(work, "sandbox%d" % number))
            for start in ("first", "second"):
                profile = os.path.join(work, "%d-%s.callgrind" % (number, start))
                functions = functions_of_start(program, environment, profile)
                order += compiled_document_data(functions) + functions
    seen = set()
    with open(output, "w", encoding="utf-8") as listing:
        for symbol in order:
            if symbol not in seen:
                seen.add(symbol)
                listing.write(symbol + "\n")
    print("%s: %d symbols" % (output, len(seen)))


if __name__ == "__main__":
    main()
