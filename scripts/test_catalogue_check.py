#!/usr/bin/env python3
"""Tests of catalogue_check.py: scratch trees whose marked texts the catalogue holds, lacks or holds
unfinished, in C++ and in QML, so a check that reports nothing fails.

usage: test_catalogue_check.py LUPDATE
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
LUPDATE = sys.argv.pop(1) if len(sys.argv) > 1 else "lupdate"

SOURCES = {
    "src/area/widget.cpp": """#include "widget.h"
#include <QCoreApplication>
namespace orvanel {
QString Widget::title() { return tr("Widget title"); }
}
QString shown() { return QCoreApplication::translate("Orvanel", "Shown text"); }
const char *const kLater[] = {QT_TRANSLATE_NOOP("Orvanel", "Kept for later")};
QString plain() { return QStringLiteral("Not marked"); }
""",
    "src/area/widget.h": """#include <QObject>
namespace orvanel {
class Widget : public QObject
{
    Q_OBJECT
public:
    QString title();
};
}
""",
    "qml/Page.qml": """import QtQuick
Text { text: qsTranslate("Orvanel", "Page text") + I18n.t("Run-time text") }
""",
}

ENTRIES = {
    ("orvanel::Widget", "Widget title"): "小部件标题",
    ("Orvanel", "Shown text"): "显示的文字",
    ("Orvanel", "Kept for later"): "稍后使用",
    ("Orvanel", "Page text"): "页面文字",
}


def catalogue(entries, unfinished=(), empty=()):
    contexts = {}
    for (context, source), translation in entries.items():
        contexts.setdefault(context, []).append((source, translation))
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<!DOCTYPE TS>', '<TS version="2.1" language="zh_CN">']
    for context, messages in contexts.items():
        lines += ["<context>", f"    <name>{context}</name>"]
        for source, translation in messages:
            kind = ' type="unfinished"' if source in unfinished else ""
            text = "" if source in empty else translation
            lines += ["    <message>", f"        <source>{source}</source>",
                      f"        <translation{kind}>{text}</translation>", "    </message>"]
        lines.append("</context>")
    lines.append("</TS>")
    return "\n".join(lines) + "\n"


def without(*keys):
    return {key: value for key, value in ENTRIES.items() if key not in keys}


class CatalogueCheck(unittest.TestCase):
    # (name, catalogue text, expected exit code, lines the report holds, lines it must not hold)
    CASES = [
        ("every marked text finished", catalogue(ENTRIES), 0, ["4 marked texts, each with a finished entry"], []),
        ("a class's tr text without entry", catalogue(without(("orvanel::Widget", "Widget title"))), 1,
         ['orvanel::Widget: "Widget title": no entry'], ["Shown text", "Page text"]),
        ("a translate call without entry", catalogue(without(("Orvanel", "Shown text"))), 1,
         ['Orvanel: "Shown text": no entry'], ["Widget title"]),
        ("a marked run-time text without entry", catalogue(without(("Orvanel", "Kept for later"))), 1,
         ['Orvanel: "Kept for later": no entry'], []),
        ("a QML text without entry", catalogue(without(("Orvanel", "Page text"))), 1,
         ['Orvanel: "Page text": no entry'], []),
        ("an unfinished entry", catalogue(ENTRIES, unfinished={"Page text"}), 1, ['Orvanel: "Page text": unfinished'],
         []),
        ("an empty translation", catalogue(ENTRIES, empty={"Shown text"}), 1, ['Orvanel: "Shown text": unfinished'],
         []),
        ("the entry under another context",
         catalogue({**without(("orvanel::Widget", "Widget title")), ("Orvanel", "Widget title"): "小部件标题"}), 1,
         ['orvanel::Widget: "Widget title": no entry'], []),
    ]

    def test_cases(self):
        for name, text, code, present, absent in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, content in SOURCES.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                        file.write(content)
                path = os.path.join(root, "zh_CN.ts")
                with open(path, "w", encoding="utf-8") as file:
                    file.write(text)
                result = subprocess.run([sys.executable, os.path.join(SCRIPTS, "catalogue_check.py"), root, LUPDATE,
                                         path], capture_output=True, text=True)
                report = result.stdout + result.stderr
                self.assertEqual(result.returncode, code, report)
                for line in present:
                    self.assertIn(line, report)
                for line in absent:
                    self.assertNotIn(line, report)
                # A text no one marked is never asked for, and the catalogue is never rewritten.
                self.assertNotIn("Not marked", report)
                self.assertNotIn("Run-time text", report)
                with open(path, encoding="utf-8") as file:
                    self.assertEqual(file.read(), text)

    def test_failing_lupdate(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src"))
            result = subprocess.run([sys.executable, os.path.join(SCRIPTS, "catalogue_check.py"), root, "false",
                                     os.path.join(root, "zh_CN.ts")], capture_output=True, text=True)
            self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
            self.assertIn("lupdate failed", result.stderr)


if __name__ == "__main__":
    unittest.main()
