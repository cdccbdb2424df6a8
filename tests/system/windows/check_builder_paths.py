#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The shipped quivella.exe names no folder of the machine that built it:
not the clone, the build folders, the cache that holds the cross-built Qt,
nor the builder's home. Two clones on one machine share all but the first
two, so comparing their builds cannot show the others; another builder's
program would differ from this one wherever they appear.

Usage: check_builder_paths.py <zip> <what=folder>...
Exit code 0: passed, 1: failed.
"""

import os
import re
import sys
import zipfile

from report import Checks
from session import log


def printable_run(data, start, end, width):
    """The printable text around data[start:end], in the character width
    (1 for 8-bit text, 2 for UTF-16) the match was found in."""
    char = rb"[\x20-\x7e\x80-\xff]" if width == 1 else rb"[\x20-\x7e]\x00"
    before = re.search(char + rb"*\Z", data[max(0, start - 400):start])
    after = re.match(char + rb"*", data[end:end + 400])
    text = data[start - len(before.group()):end + len(after.group())]
    return text.decode("utf-8" if width == 1 else "utf-16-le", errors="replace")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with zipfile.ZipFile(sys.argv[1]) as archive:
        exe = archive.read("Quivella/quivella.exe")
    checks = Checks()
    for argument in sys.argv[2:]:
        what, _, folder = argument.partition("=")
        folder = os.path.normpath(folder)
        if not os.path.isabs(folder) or folder == "/":
            raise SystemExit(f"FAIL: {argument!r} names no folder")
        # Windows programs keep names as 8-bit text and as UTF-16, and
        # with either slash.
        found = set()
        for spelling in {folder, folder.replace("/", "\\")}:
            for width, needle in ((1, spelling.encode()), (2, spelling.encode("utf-16-le"))):
                for match in re.finditer(re.escape(needle), exe):
                    found.add(printable_run(exe, match.start(), match.end(), width))
        checks.none_of(f"quivella.exe names no folder of the builder's: {what}, {folder}", sorted(found))
    log(f"{checks.passed} passed, {len(checks.failed)} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
