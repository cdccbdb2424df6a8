#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The caption of the default error box, read off the screen for copies of the program under other names.

Copies quivella into a private folder under each name below, starts the copy
on a private X server, types a mass that is no number, presses Calculate and
reads the caption of the box that opens: the file name without its folder
and its last extension.

Usage: error_caption.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server can be started).
"""

import os
import shutil
import sys

from report import run_test
from session import Session, poll

# File name of the copy, caption its error box must show.
NAMES = [
    ("quivella", "quivella"),
    ("quivella.exe", "quivella"),
    ("Spring.Test.bin", "Spring.Test"),
]


def window_names(session):
    """The names of the visible windows of the running copy, by window."""
    result = session.x("xdotool", "search", "--onlyvisible", "--pid", str(session.app.pid), check=False)
    names = {}
    for window in (int(w) for w in result.stdout.split()):
        name = session.x("xdotool", "getwindowname", str(window), check=False)
        if name.returncode == 0:
            names[window] = name.stdout.decode().rstrip("\n")
    return names


def error_box_caption(session, copy):
    """Starts the copy, makes Calculate fail on a mass that is no number and returns the box's caption."""
    session.program = copy
    session.start_program()
    try:
        main, _, _ = session.find_main_window()
        session.enter("edBlocMass", "abc")
        session.press("btCalc")

        def box():
            session.check_running()
            others = {w: n for w, n in window_names(session).items() if w != main}
            return next(iter(others.values()), None) if others else None

        caption = poll("the error box to open", box)
        session.key("Return")
        return caption
    finally:
        session.app.kill()
        session.app.wait()
        session.app = None


def run(session, program, checks):
    session.start_display(("xdotool",))
    for name, expected in NAMES:
        folder = os.path.join(session.temp, name + ".d")
        os.mkdir(folder)
        copy = os.path.join(folder, name)
        shutil.copy2(program, copy)
        caption = error_box_caption(session, copy)
        checks.check(caption == expected, f'{name}: the error box is captioned "{expected}"', f'it is "{caption}"')


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    session = Session(program)
    return run_test(session, lambda checks: run(session, program, checks))


if __name__ == "__main__":
    sys.exit(main())
