#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Copies the graph and its numbers out of the real program on a private X server.

Starts Xvfb and quivella as the window test does, then goes through the
graph's context menu as a person would: a right-click on the graph, the menu
key, Shift+F10, and the shortcuts Ctrl+Shift+C and Ctrl+Shift+D with the
focus in an edit. What reaches the X clipboard is read back with xclip: the
image as PNG and as BMP, compared pixel for pixel with the screen, and the
text, whose numbers must be the samples the spring model gives. Last, the
menu's Clear, chosen with the keyboard alone, empties the graph.

Usage: copy_graph.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server can be started).
"""

import os
import sys

from clipboard import (Copier, image_problems, number_problems, open_menu, right_click, targets,
                       wait_for_targets)
from report import run_test
from session import BLACK, TIMEOUT, log, poll, poll_shot, wait_for_new_picture
from stored_layout import EDITS, IMAGE_SIZE


def run(session, checks):
    session.xclip_servers = []
    session.start_display(("xdotool", "import", "convert", "xclip"))
    log(f"Xvfb on display {session.display}")
    session.start_program()
    session.find_main_window()
    origin, size = session.graph_origin(), IMAGE_SIZE

    empty = poll_shot(session, "the empty graph to be shown",
                      lambda s: session.picture_pixel(s, 0, 0) == BLACK
                      and session.picture_pixel(s, size[0] - 1, size[1] - 1) == BLACK)
    empty_rows = session.picture_rows(empty)

    # A right-click on the graph opens its menu where the pointer is; its
    # first item, in the top third above Copy data and Clear, copies the
    # picture.
    click = (origin[0] + 300, origin[1] + 200)
    menu, x, y, width, height = open_menu(session, right_click, session, *click)
    checks.check((x, y) == click, "a right-click opens the graph's menu at the pointer", f"it opened at ({x}, {y})")
    session.click(x + width // 2, y + height // 6)
    session.wait_for_window_gone(menu)
    wait_for_targets(session, "an image on the clipboard", lambda t: "image/png" in t)
    checks.none_of("right-click > Copy graph: the empty graph as PNG and BMP, pixel for pixel",
                   image_problems(session, empty, origin, size, ("image/png", "image/bmp")))

    # Two curves, and Ctrl+Shift+C with the focus in an edit.
    session.enter("edBlocMass", "1")
    session.enter("edSpringConstant", "1")
    session.enter("edSpringStretch0", "0.1")
    session.press("btDraw")
    one = wait_for_new_picture(session, "the first curve", empty_rows)
    session.enter("edSpringStretch0", "0.05")
    session.press("btDraw")
    two = wait_for_new_picture(session, "the second curve", session.picture_rows(one))
    session.set_clipboard_text("the test's own text")
    session.key("ctrl+shift+c")
    wait_for_targets(session, "the picture on the clipboard", lambda t: "image/png" in t)
    checks.none_of("Ctrl+Shift+C in an edit: the graph with two curves, pixel for pixel",
                   image_problems(session, two, origin, size, ("image/png", "image/bmp")))

    # The menu key opens the menu at the graph's corner; Down, Down, Return
    # choose Copy data.
    menu, x, y, _, _ = open_menu(session, session.key, "Menu")
    checks.check((x, y) == origin, "the menu key opens the graph's menu at the graph's corner",
                 f"it opened at ({x}, {y}), the corner is at {origin}")
    for key in ("Down", "Down", "Return"):
        session.key(key)
    session.wait_for_window_gone(menu)
    text = poll("the numbers on the clipboard", lambda: (lambda t: t if t and t.startswith("Colour") else None)(
        session.clipboard()))
    expected = [("blue", 1.0, 1.0, 0.1, 0.0, 10.0), ("red", 1.0, 1.0, 0.05, 0.0, 10.0)]
    checks.none_of("menu key > Copy data: both curves' heading and 1000 samples, the model's doubles",
                   number_problems(text, ".", expected))

    # Shift+F10 opens the same menu; Escape closes it and copies nothing.
    menu, x, y, _, _ = open_menu(session, session.key, "shift+F10")
    checks.check((x, y) == origin, "Shift+F10 opens the graph's menu at the graph's corner",
                 f"it opened at ({x}, {y}), the corner is at {origin}")
    session.key("Escape")
    session.wait_for_window_gone(menu)
    session.key("ctrl+shift+d")
    poll("Ctrl+Shift+D to copy the same numbers", lambda: session.clipboard() == text)
    log("Escape closed the menu; Ctrl+Shift+D copied the numbers")

    # The edit's own Ctrl+C still copies its text.
    read = session.text_of("edSpringStretch0", "0.05")
    checks.check(read == "0.05", "Ctrl+C in an edit copied the edit's text", f"the clipboard holds {read!r}")

    # Clear from the keyboard alone: Shift+F10, then Up to the menu's last
    # item. The empty graph again, and Copy data does nothing.
    menu, _, _, _, _ = open_menu(session, session.key, "shift+F10")
    for key in ("Up", "Return"):
        session.key(key)
    session.wait_for_window_gone(menu)
    cleared = poll_shot(session, "the graph to be cleared", lambda s: session.picture_rows(s) == empty_rows)
    session.click_control(EDITS["edBlocMass"])
    session.set_clipboard_text("the test's own text")
    session.key("ctrl+shift+d")
    session.key("ctrl+shift+c")
    wait_for_targets(session, "the picture on the clipboard", lambda t: "image/png" in t)
    offered = targets(session)
    checks.check("UTF8_STRING" not in offered and "text/plain" not in offered,
                 "after Clear, Ctrl+Shift+D copied nothing", f"the clipboard offers {offered}")
    checks.none_of("after Clear, Ctrl+Shift+C copied the empty graph",
                   image_problems(session, cleared, origin, size, ("image/png",)))

    session.app.terminate()
    session.app.wait(timeout=TIMEOUT)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    session = Copier(sys.argv[1])
    return run_test(session, lambda checks: run(session, checks), os.path.abspath("copy-graph-failure.png"))


if __name__ == "__main__":
    sys.exit(main())
