#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window with a real window manager's frame around it, on small and large screens.

For each screen below: a private X server of that size and density with
openbox managing it, the program started at the same density. The frame
openbox draws (the top-level window it put the program's window in, title
bar included) must lie wholly on the screen, so that the title bar can be
taken with the mouse; where the window fits at its stored place, the frame
stays there.

Usage: window_manager.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server or openbox can be started).
"""

import os
import re
import sys

from report import run_test
from session import Failure, Session, log, poll
from stored_layout import WINDOW_POS

# Name, screen size, density, whether the window keeps its stored place.
SCREENS = [
    ("1280x720 at 120 dpi", (1280, 720), 120, False),
    ("1280x720 at 144 dpi", (1280, 720), 144, False),
    ("1366x768 at 120 dpi", (1366, 768), 120, False),
    ("1920x1080 at 96 dpi", (1920, 1080), 96, True),
]


def window_info(session, window, *options):
    return session.x("xwininfo", "-id", str(window), *options).stdout.decode(errors="replace")


def rectangle(session, window):
    """(left, top, width, height) of a window on the screen, its border included."""
    info = window_info(session, window)
    values = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height", "Border width"):
        match = re.search(rf"^\s*{key}:\s*(-?\d+)", info, re.MULTILINE)
        if not match:
            raise Failure(f"xwininfo gave no {key} for window {window}:\n{info}")
        values[key] = int(match.group(1))
    border = values["Border width"]
    return (values["Absolute upper-left X"] - border, values["Absolute upper-left Y"] - border,
            values["Width"] + 2 * border, values["Height"] + 2 * border)


def frame_window(session, window):
    """The window manager's frame around a window: its ancestor just below the root; None when unframed."""
    frame = None
    while True:
        tree = window_info(session, window, "-tree")
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
        if not root or not parent:
            raise Failure(f"xwininfo -tree gave no root or parent for window {window}:\n{tree}")
        if parent.group(1) == root.group(1):
            return frame
        window = frame = int(parent.group(1), 16)


def check_screen(program, checks, name, size, dpi, keeps_place):
    session = Session(program)
    session.screen_size = f"{size[0]}x{size[1]}x24"
    session.dpi = dpi
    try:
        session.start_display(("xdotool", "xwininfo", "xprop"))
        session.start_window_manager("openbox")
        session.start_program()
        main = session.wait_for_window("^Physics of springs$")
        frame = poll("openbox to frame the window", lambda: session.check_running() or frame_window(session, main))
        # The frame settles once the window has been mapped and moved where it asked to be.
        last = [None]

        def settled():
            now = (rectangle(session, frame), rectangle(session, main))
            done = now == last[0]
            last[0] = now
            return done

        poll("the window to settle", settled)
        (left, top, width, height), client = last[0]
        log(f"{name}: frame at ({left}, {top}), {width} × {height}; client area and menu at {client}")
        checks.check(top < client[1], f"{name}: openbox draws a title bar above the window",
                     f"frame top {top}, window top {client[1]}")
        on_screen = left >= 0 and top >= 0 and left + width <= size[0] and top + height <= size[1]
        checks.check(on_screen, f"{name}: the framed window lies on the screen",
                     f"frame at ({left}, {top}), {width} × {height} on {size[0]} × {size[1]}")
        if keeps_place:
            checks.check((left, top) == WINDOW_POS, f"{name}: the frame stays at the stored place {WINDOW_POS}",
                         f"it is at ({left}, {top})")
    except Failure:
        session.report_failure()
        raise
    finally:
        session.stop()


def run(program, checks):
    for name, size, dpi, keeps_place in SCREENS:
        check_screen(program, checks, name, size, dpi, keeps_place)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    return run_test(Session(program), lambda checks: run(program, checks))


if __name__ == "__main__":
    sys.exit(main())
