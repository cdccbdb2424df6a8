#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the browser download as one self-contained page, from its folder:
the folder's index.html with its two scripts inlined, its icon as a data:
URL, and every other file of the folder (the program, the help document,
the licence, SOURCE.txt, the notices) in an inert script element of its own,
named by its path in the folder, holding base64 of its gzip'd bytes, which
the page unpacks with the browser's DecompressionStream. The bytes depend
only on the folder's files; the page's own time is set to the given date,
as the zip's entries are.

Usage: one_page.py <date, seconds since 1970 UTC> <folder> <page>
"""

import base64
import gzip
import os
import re
import sys

PAGE = "index.html"
SCRIPTS = ("quivella.js", "qtloader.js")
ICON = "quivella.png"
# Where the carried files go: before the page's own script, which looks for them as soon as it runs.
CARRIED_BEFORE = '<div id="screen" hidden></div>\n'


def fail(message):
    raise SystemExit(f"one_page.py: {message}")


def replace_once(page, old, new, what):
    if page.count(old) != 1:
        fail(f"the folder's {PAGE} holds {what} ({old.strip()!r}) {page.count(old)} times, not once")
    return page.replace(old, new)


def inline_script(name, text):
    """A script's text as it may stand inside <script>…</script>: "</script" would end the element, so it is
    written "<\\/script", which reads the same in a string, a template, a regular expression or a comment.
    Text that the page's parser would take for the start of a comment or of a script inside a script cannot be
    written so, and stops the build."""
    if re.search(r"<!--|<script", text, re.I):
        fail(f"{name} holds '<!--' or '<script', which cannot be inlined safely")
    return re.sub(r"</(script)", r"<\\/\1", text, flags=re.I)


def carried_files(folder):
    """The paths below folder of the files the page carries, in the order of their bytes."""
    found = []
    for top, folders, names in os.walk(folder):
        folders.sort()
        for name in names:
            path = os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
            if path not in (PAGE, ICON, *SCRIPTS):
                found.append(path)
    return sorted(found, key=os.fsencode)


def packed(data):
    # No name and no time in the gzip header: the bytes are the contents'.
    return base64.b64encode(gzip.compress(data, compresslevel=9, mtime=0)).decode("ascii")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    date_text, folder, output = sys.argv[1:]
    if not date_text.isdigit():
        fail(f"the date {date_text!r} is not a number of seconds")
    for name in (PAGE, ICON, *SCRIPTS):
        if not os.path.isfile(os.path.join(folder, name)):
            fail(f"the folder {folder} has no {name}")

    def read(name):
        with open(os.path.join(folder, *name.split("/")), "rb") as f:
            return f.read()

    page = read(PAGE).decode("utf-8")
    icon = base64.b64encode(read(ICON)).decode("ascii")
    page = replace_once(page, f'href="{ICON}"', f'href="data:image/png;base64,{icon}"', "the icon's link")
    for name in SCRIPTS:
        text = inline_script(name, read(name).decode("utf-8"))
        page = replace_once(page, f'<script src="{name}"></script>', f"<script>\n{text}\n</script>",
                            f"the script element of {name}")
    elements = "".join(f'<script type="application/octet-stream" data-name="{name}" data-encoding="gzip base64">\n'
                       f"{packed(read(name))}\n</script>\n" for name in carried_files(folder))
    page = replace_once(page, CARRIED_BEFORE, CARRIED_BEFORE + elements, "the program's screen")

    # A half-written page from an interrupted run is never left as the result.
    partial = output + ".part"
    with open(partial, "wb") as f:
        f.write(page.encode("utf-8"))
    date = int(date_text)
    os.utime(partial, (date, date))
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
