#!/usr/bin/env python3
"""Writes the program's start-up order: the functions its start runs and the compiled QML
documents it reads, in the order they are first met, one symbol per line.

The linker places these symbols first in their sections (cmake/startup-order.txt, used when the
program is linked with lld), so the code and data of a start lie on few pages instead of being
spread over the whole program, where the first touch of each function or document brings in its
neighbours too. A stale list costs nothing but that gain: symbols it names that no longer exist
are skipped, and new ones are placed after the listed ones.

Usage: scripts/startup-order.py [--output FILE] BUILT_PROGRAM...
       scripts/startup-order.py --check BUILT_PROGRAM [LIST]
Needs valgrind. Each program must be a test build (it ends itself on its first frame when asked);
each is started twice on fresh temporary storage roots, so both the first start of a day (the
notices) and a later one (the library) are covered. Give a build of each compiler the program is
built with (the project's GCC and Clang builds): the two name the functions made from QML
differently, and the list holds the names of every program given, the first one's first.

With --check, the list (cmake/startup-order.txt unless named) is held against an unoptimised build
of the program, of either compiler (the test build): each function of the program's own code
(namespace orvanel) that the list names must be defined in it, a constructor or destructor at
least as some member of its class, and each compiled QML document it names must be one of the
program's. A name that is gone (a function renamed, moved to another namespace or removed) is
reported, and the check fails: the linker skips it without a word, and its place in the order is
lost. Other names (Qt's and the standard library's templates, protoc's classes, lambdas) are left
alone, as whether a build defines them depends on its compiler.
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


# The program's own functions, as the list names them (a const member function's name starts
# _ZNK), and the compiled QML document a symbol belongs to. The protocol's classes are protoc's:
# which of their functions a build defines depends on protoc and the compiler.
OWN_FUNCTION = re.compile(r"^_ZNK?7orvanel(?!8protocol)")
QML_DOCUMENT = re.compile(r"21QmlCacheGeneratedCode(\d+)(_qt_qml_\w+)")


def qml_document(symbol):
    match = QML_DOCUMENT.search(symbol)
    return match.group(2)[:int(match.group(1))] if match else None


def function_names(symbols):
    """The qualified names of mangled symbols, without parameters and clone suffixes: the same for
    every constructor or destructor variant and every optimiser's copy of a function."""
    result = subprocess.run(["c++filt", "--no-params"], input="\n".join(symbols) + "\n",
                            capture_output=True, text=True, check=True)
    return result.stdout.split("\n")[:len(symbols)]


def is_special_member(name):
    """A constructor or destructor: compilers define these on their own terms (implicitly, inline,
    as one variant or another), so only their class is judged."""
    parts = name.split("::")
    return len(parts) >= 2 and (parts[-1].startswith("~") or parts[-1] == parts[-2].split("<")[0])


def stale_names(program, listing):
    """The names of the list, with their line numbers, that the program no longer has. The program
    is an unoptimised build, which defines every function of its own code that its start runs."""
    result = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True)
    symbols = [line.split()[-1] for line in result.stdout.splitlines() if line.strip()]
    functions = set(function_names(symbols))
    scopes = {name.rsplit("::", 1)[0] for name in functions if "::" in name}
    scopes |= {scope.rsplit("::", 1)[0] for scope in scopes if "::" in scope}
    documents = {qml_document(symbol) for symbol in symbols if symbol.endswith("7qmlDataE")}

    with open(listing, encoding="utf-8") as lines:
        listed = [(number, line.strip()) for number, line in enumerate(lines, 1)]
    own = [(number, symbol) for number, symbol in listed if OWN_FUNCTION.match(symbol)]
    own_names = dict(zip((number for number, _ in own), function_names([symbol for _, symbol in own])))
    stale = []
    for number, symbol in listed:
        document = qml_document(symbol)
        if document is not None:
            if document not in documents:
                stale.append((number, symbol, "no compiled QML document %s" % document))
            continue
        name = own_names.get(number)
        if name is None:
            continue
        if is_special_member(name):
            scope = name.rsplit("::", 1)[0]
            if scope not in scopes:
                stale.append((number, symbol, "no class %s in the program" % scope))
        elif name not in functions:
            stale.append((number, symbol, "no function %s in the program" % name))
    return stale


def check(program, listing):
    stale = stale_names(program, listing)
    for number, symbol, reason in stale:
        print("%s:%d: %s: %s" % (listing, number, symbol, reason))
    if stale:
        print("start-up order: %d name(s) the program no longer has; run scripts/startup-order.py again, "
              "or rename or remove them" % len(stale))
        return 1
    print("start-up order: every name of the program's own code is the program's")
    return 0


def main():
    arguments = sys.argv[1:]
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = os.path.join(source, "cmake", "startup-order.txt")
    if arguments and arguments[0] == "--check":
        if len(arguments) not in (2, 3):
            sys.exit(__doc__)
        sys.exit(check(arguments[1], arguments[2] if len(arguments) == 3 else output))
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
