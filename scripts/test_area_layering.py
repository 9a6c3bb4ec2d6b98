#!/usr/bin/env python3
"""Tests of area_layering.py: scratch trees that keep or break the order of their README's Layout
table, each form of an include the compiler takes and each kind of file it may read, and a scratch
copy of the project with one upward include added.

usage: test_area_layering.py [ROOT]   (ROOT: the project folder; the default is this script's parent)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(SCRIPTS)

README = """# Project

## Layout

Bottom up.

| folder | what it holds |
|---|---|
| `src/low/` | the base |
| `src/mid/`, `src/side/` | two areas of one row |
| `src/high/` | the top |
| `tests/<area>/` | not an area |

## Other

| `src/high/` | a table of another section does not count |
"""

# Headers every scratch tree holds; a case adds its own files.
BASE = {
    "src/low/low.h": "#pragma once\n",
    "src/mid/mid.h": '#pragma once\n#include "low/low.h"\n#include "low.h"\n',
    "src/side/side.h": "#pragma once\n",
    "src/high/high.h": '#pragma once\n#include "mid.h"\n#include "../side/side.h"\n',
    "src/high/shared.h": "#pragma once\n",
}


def run_check(root):
    result = subprocess.run([sys.executable, os.path.join(SCRIPTS, "area_layering.py"), root],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class AreaLayering(unittest.TestCase):
    # (name, files added to BASE, expected exit code, text the report holds, or a list of them)
    CASES = [
        ("the order kept", {}, 0, "every include follows"),
        ("a path below src/ to a higher area", {"src/low/a.cpp": '#include "low.h"\n\n#include "high/high.h"\n'},
         1, 'src/low/a.cpp:3: area low includes "high/high.h" of src/high/'),
        ("a bare name of a higher area", {"src/mid/a.cpp": '#include "high.h"\n'},
         1, 'src/mid/a.cpp:1: area mid includes "high.h" of src/high/'),
        ("a relative path to a higher area", {"src/low/a.h": '#  include "../mid/mid.h"\n'},
         1, 'src/low/a.h:1: area low includes "../mid/mid.h" of src/mid/'),
        ("an include from a subfolder", {"src/low/tool/main.cpp": '#include "high/high.h"\n'},
         1, "src/low/tool/main.cpp:1: area low"),
        ("an area of the same row", {"src/side/a.cpp": '#include "mid.h"\n'},
         1, 'src/side/a.cpp:1: area side includes "mid.h" of src/mid/'),
        ("its own header of a name a higher area has too", {"src/low/shared.h": "#pragma once\n",
                                                             "src/low/a.cpp": '#include "shared.h"\n'},
         0, "every include follows"),
        ("a header found nowhere (generated, or a library's)", {"src/low/a.cpp": '#include "low.pb.h"\n#include <QString>\n'},
         0, "every include follows"),
        ("an include in a comment", {"src/low/a.cpp": '// #include "high/high.h"\n'}, 0, "every include follows"),
        ("a folder without a row", {"src/extra/extra.h": "#pragma once\n"},
         1, "src/extra/: an area without a row"),
        ("angle brackets", {"src/low/a.cpp": "#include <high/high.h>\n"},
         1, 'src/low/a.cpp:1: area low includes "high/high.h" of src/high/'),
        ("a bare name in angle brackets", {"src/mid/a.cpp": "#include<high.h>\n"},
         1, 'src/mid/a.cpp:1: area mid includes "high.h" of src/high/'),
        ("no space before the quote", {"src/low/a.cpp": '#include"high/high.h"\n'},
         1, 'src/low/a.cpp:1: area low includes "high/high.h" of src/high/'),
        ("a space after the hash", {"src/low/a.cpp": '# include "high/high.h"\n'},
         1, 'src/low/a.cpp:1: area low includes "high/high.h" of src/high/'),
        ("a comment inside the directive", {"src/low/a.cpp": '#/* table */include "high/high.h"\n'},
         1, 'src/low/a.cpp:1: area low includes "high/high.h" of src/high/'),
        ("a directive continued on the next line", {"src/low/a.cpp": '\n#include \\\n    "high/high.h"\n'},
         1, 'src/low/a.cpp:2: area low includes "high/high.h" of src/high/'),
        ("include_next, import and the digraph", {"src/low/a.cpp": "#include_next <high.h>\n#import \"mid.h\"\n"
                                                                     "%:include \"side/side.h\"\n"},
         1, ['src/low/a.cpp:1: area low includes "high.h" of src/high/',
             'src/low/a.cpp:2: area low includes "mid.h" of src/mid/',
             'src/low/a.cpp:3: area low includes "side/side.h" of src/side/', "3 include(s)"]),
        ("a file of any other name", {"src/low/table.inc": '#include "high/high.h"\n',
                                      "src/low/low.hxx": '#include "mid.h"\n',
                                      "src/low/generated/names": '#include "side.h"\n'},
         1, ['src/low/generated/names:1: area low includes "side.h" of src/side/',
             'src/low/low.hxx:1: area low includes "mid.h" of src/mid/',
             'src/low/table.inc:1: area low includes "high/high.h" of src/high/', "3 include(s)"]),
        ("a file directly in src/", {"src/common.h": '#pragma once\n#include "high/high.h"\n'},
         1, "src/common.h: a file outside every area folder"),
        ("an include in a block comment or a raw string",
         {"src/low/a.cpp": '/* old:\n#include "high/high.h"\n*/\nauto text = R"(\n#include "mid.h"\n)";\n'},
         0, "every include follows"),
        ("an include after a comment and a quote on one line",
         {"src/low/a.cpp": "int n = 1'000; // it's\nconst char *c = \"/*\";\n#include <high.h>\n"},
         1, 'src/low/a.cpp:3: area low includes "high.h" of src/high/'),
        ("the CMake lists", {"src/low/CMakeLists.txt": '# include "high/high.h"\n',
                             "src/CMakeLists.txt": "add_subdirectory(low)\n"},
         0, "every include follows"),
    ]

    def make_tree(self, files):
        root = tempfile.mkdtemp(prefix="area-layering-")
        self.addCleanup(shutil.rmtree, root)
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as readme:
            readme.write(README)
        for path, text in {**BASE, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                file.write(text)
        return root

    def test_scratch_trees(self):
        for name, files, code, text in self.CASES:
            with self.subTest(name):
                returncode, output = run_check(self.make_tree(files))
                self.assertEqual(returncode, code, output)
                for line in [text] if isinstance(text, str) else text:
                    self.assertIn(line, output)

    def test_copy_of_the_project(self):
        project = sys.argv[1] if len(sys.argv) > 1 else ROOT
        root = tempfile.mkdtemp(prefix="area-layering-")
        self.addCleanup(shutil.rmtree, root)
        shutil.copy(os.path.join(project, "README.md"), root)
        shutil.copytree(os.path.join(project, "src"), os.path.join(root, "src"))
        returncode, output = run_check(root)
        self.assertEqual(returncode, 0, output)

        # The storage area taking a header of the session area, two rows and more above it.
        target = os.path.join(root, "src", "storage", "settingsmodel.cpp")
        with open(target, encoding="utf-8") as file:
            lines = file.read().split("\n")
        lines.insert(1, '#include "session/gamecoreclient.h"')
        with open(target, "w", encoding="utf-8") as file:
            file.write("\n".join(lines))
        returncode, output = run_check(root)
        self.assertEqual(returncode, 1, output)
        self.assertIn('src/storage/settingsmodel.cpp:2: area storage includes "session/gamecoreclient.h" of src/session/',
                      output)
        self.assertIn("1 include(s)", output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
