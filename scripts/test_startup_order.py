#!/usr/bin/env python3
"""Tests of startup-order.py --check: scratch lists held against a built program, with names it
has, names it no longer has and names the check leaves alone.

usage: test_startup_order.py BUILT_PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None


def defined_symbols(program):
    result = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True)
    return [line.split()[-1] for line in result.stdout.splitlines() if line.strip()]


def run_check(listing):
    result = subprocess.run([sys.executable, os.path.join(SCRIPTS, "startup-order.py"), "--check", PROGRAM, listing],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class StartupOrderCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        symbols = defined_symbols(PROGRAM)
        cls.own = next(s for s in symbols if s.startswith("_ZN7orvanel") and "." not in s)
        cls.own_const = next(s for s in symbols if s.startswith("_ZNK7orvanel") and "." not in s)
        cls.document = next(s for s in symbols if s.startswith("_ZN21QmlCacheGeneratedCode") and s.endswith("7qmlDataE"))
        cls.destructor = next(s for s in symbols if s.startswith("_ZN7orvanel") and s.endswith("D2Ev"))

    def check(self, names):
        folder = tempfile.mkdtemp(prefix="startup-order-")
        self.addCleanup(lambda: (os.remove(os.path.join(folder, "order.txt")), os.rmdir(folder)))
        listing = os.path.join(folder, "order.txt")
        with open(listing, "w", encoding="utf-8") as file:
            file.write("".join(name + "\n" for name in names))
        return listing, run_check(listing)

    def test_names_the_program_has(self):
        # A function of a document the program has, as a build with compiled QML functions names it.
        document_function = self.document.replace("7qmlDataE", "L5aotFnE")
        # Names of Qt, the standard library and anonymous namespaces are not judged: whether a
        # build defines them depends on its compiler and optimiser.
        # An optimiser's copy of a function, and any variant of a destructor of a class the
        # program has, as another compiler may define it.
        variants = [self.own + ".part.0", self.destructor.replace("D2Ev", "D1Ev"), self.destructor.replace("D2Ev", "D0Ev")]
        # The protocol's classes are protoc's: their default instances' destructors, say, are
        # defined by one compiler and not another.
        generated = "_ZN7orvanel8protocol30GoneTypeDefaultTypeInternalD1Ev"
        _, (code, output) = self.check([self.own, self.own_const, self.document, document_function] + variants
                                       + [generated, "_ZN7QObject14gonePrivateFooEv", "_ZNKSt8functionIFvvEE9goneCallEv",
                                          "_ZN12_GLOBAL__N_14goneEv", ""])
        self.assertEqual(code, 0, output)
        self.assertIn("every name of the program's own code is the program's", output)

    def test_names_that_are_gone(self):
        gone = [
            # A function moved to another namespace.
            ("_ZN7orvanel8packages18RuntimeCoordinator7refreshEv",
             "no function orvanel::packages::RuntimeCoordinator::refresh in the program"),
            # A const member function renamed, and a copy of it.
            ("_ZNK7orvanel7runtime18RuntimeCoordinator14inputHoldsGoneERK7QString",
             "no function orvanel::runtime::RuntimeCoordinator::inputHoldsGone in the program"),
            ("_ZN7orvanel7startup14goneRunOptionsEv.part.0", "no function orvanel::startup::goneRunOptions in the program"),
            # The destructor of a class that is gone.
            ("_ZN7orvanel8packages18RuntimeCoordinatorD1Ev", "no class orvanel::packages::RuntimeCoordinator in the program"),
            # A QML document removed, and a compiled function of it.
            ("_ZN21QmlCacheGeneratedCode34_qt_qml_Orvanel_ui_GonePage_qml7qmlDataE",
             "no compiled QML document _qt_qml_Orvanel_ui_GonePage_qml"),
            ("_ZN21QmlCacheGeneratedCode34_qt_qml_Orvanel_ui_GonePage_qmlL5aotFnE",
             "no compiled QML document _qt_qml_Orvanel_ui_GonePage_qml"),
        ]
        listing, (code, output) = self.check([self.own] + [name for name, _ in gone] + [self.document])
        self.assertEqual(code, 1, output)
        for line, (name, reason) in enumerate(gone, 2):
            self.assertIn("%s:%d: %s: %s" % (listing, line, name, reason), output)
        self.assertIn("6 name(s) the program no longer has", output)
        self.assertNotIn(self.own, output)
        self.assertNotIn(self.document, output)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
