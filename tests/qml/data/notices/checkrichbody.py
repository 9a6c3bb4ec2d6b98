#!/usr/bin/env python3
"""Reads rendered notice bodies (one JSON array of [source, html] pairs on stdin) and checks what
an HTML parser finds in each: only the renderer's own tags, the two icon sources, lower-case web
addresses, and no "<" that came from the source. Prints one line per problem; exits 1 on any."""
import json
import sys
from html.parser import HTMLParser

ALLOWED = {"ul", "li", "h3", "p", "b", "a", "img"}
ICONS = {"qrc:/branding/discord.svg", "qrc:/branding/qq.ico"}


class Check(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.problems = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.tag(tag, attrs)

    def handle_startendtag(self, tag, attrs):
        self.tag(tag, attrs)

    def tag(self, tag, attrs):
        if tag not in ALLOWED:
            self.problems.append("tag " + tag)
        for name, value in attrs:
            if tag == "a" and name == "href":
                if not (value.startswith("http://") or value.startswith("https://")):
                    self.problems.append("href " + repr(value))
            elif tag == "img" and name == "src":
                if value not in ICONS:
                    self.problems.append("src " + repr(value))
            elif name == "style":
                if not value.startswith("color:#"):
                    self.problems.append("style " + repr(value))
            elif not (tag == "img" and name in ("width", "height")):
                self.problems.append("attribute %s.%s" % (tag, name))

    def handle_endtag(self, tag):
        if tag not in ALLOWED:
            self.problems.append("end tag " + tag)

    def handle_data(self, data):
        self.text.append(data)


def main():
    pairs = json.load(sys.stdin)
    bad = 0
    for source, html in pairs:
        check = Check()
        check.feed(html)
        check.close()
        problems = check.problems
        # Every "<" of the source must arrive escaped: as text, never as markup.
        if html.count("&lt;") != source.count("<"):
            problems.append("unescaped <")
        if problems:
            bad += 1
            print(repr(source[:80]), "->", problems[:3])
    print("checked", len(pairs), "bodies,", bad, "with problems")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
