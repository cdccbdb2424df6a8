#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window with a real window manager's frame around it, on small and large screens.

For each screen below: a private X server of that size and density with
openbox managing it, the program started at the same density. The frame
openbox draws (the top-level window it put the program's window in, title
bar included) must lie wholly on the screen, so that the title bar can be
taken with the mouse; where the window fits at its stored place, the frame
stays there. On the large screen F10 and Alt alone select the menu bar, and
its File title is then drawn in Fusion's highlight colour until the same key
leaves the bar again.

Usage: window_manager.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server or openbox can be started).
"""

import os
import re
import sys

from report import run_test
from session import Failure, Session, log, poll
from stored_layout import CLIENT_SIZE, DESIGN_DPI, WINDOW_POS

# Name, screen size, density, whether the window keeps its stored place
# (and is laid out at the screen's density), whether the menu keys are tried.
SCREENS = [
    ("1280x720 at 120 dpi", (1280, 720), 120, False, False),
    ("1280x720 at 144 dpi", (1280, 720), 144, False, False),
    ("1366x768 at 120 dpi", (1366, 768), 120, False, False),
    ("1920x1080 at 96 dpi", (1920, 1080), 96, True, True),
]

# The colour Qt's Fusion style highlights with: the style Qt picks on a
# Linux desktop that names none.
FUSION_HIGHLIGHT = (48, 140, 198)

# xdotool's names of the keys that select the menu bar.
MENU_KEYS = [("F10", "F10"), ("Alt alone", "alt")]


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


def check_menu_keys(session, checks, name, main, client, dpi):
    """F10 and Alt alone highlight the File title in the menu bar; the same key again leaves the bar."""
    poll("the window to have the keyboard focus",
         lambda: session.x("xdotool", "getwindowfocus", check=False).stdout.strip() == str(main).encode())
    left, top, width, height = client
    bar_height = height - round(CLIENT_SIZE[1] * dpi / DESIGN_DPI)
    # File is the first title, well within the bar's first tenth.
    area = (left, top, width // 10, bar_height)

    def highlighted(shot):
        return sum(colour == FUSION_HIGHLIGHT for row in shot.rows(*area)
                   for colour in zip(row[0::3], row[1::3], row[2::3]))

    unselected = session.screenshot()
    checks.check(highlighted(unselected) == 0, f"{name}: no menu title is highlighted at start",
                 f"{highlighted(unselected)} pixels in the highlight colour")
    for key_name, key in MENU_KEYS:
        seen = [0]

        def title_highlighted():
            seen[0] = highlighted(session.screenshot())
            return seen[0] > 100

        session.key(key)
        checks.check(comes_true(f"the File title to be highlighted after {key_name}", title_highlighted),
                     f"{name}: {key_name} highlights the File title",
                     f"{seen[0]} pixels of it in the highlight colour")
        session.key(key)
        checks.check(comes_true(f"the menu bar to look as at start after {key_name} again",
                                lambda: session.screenshot().rows(*area) == unselected.rows(*area)),
                     f"{name}: {key_name} again leaves the menu bar as it was")


def comes_true(what, condition):
    """Whether condition() holds within the usual time."""
    try:
        poll(what, condition)
        return True
    except Failure as error:
        log(str(error))
        return False


def check_screen(program, checks, name, size, dpi, keeps_place, menu_keys):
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
        if menu_keys:
            check_menu_keys(session, checks, name, main, client, dpi)
    except Failure:
        session.report_failure()
        raise
    finally:
        session.stop()


def run(program, checks):
    for row in SCREENS:
        check_screen(program, checks, *row)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    return run_test(Session(program), lambda checks: run(program, checks))


if __name__ == "__main__":
    sys.exit(main())
