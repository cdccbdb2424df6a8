#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real program on a private X server, as a person at the screen would.

Starts Xvfb on a free display, starts quivella at 120 dpi, clicks into the
edits, types, presses the buttons and the menu with xdotool, and checks the
graph's pixels in screenshots of the whole screen against the curves the
spring model gives. Without a window manager the window sits exactly where
its layout puts it, so every control is found at its place. Each check is
reported as it is made; one that fails does not hide those after it.

The error box for a mass of 200 pasted lines must lie on the screen and
close with Return.

Usage: drive_window.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server can be started).
With QUIVELLA_SAVE_SCREENSHOT=<file.png> the window after two curves is
saved there, cropped to the window.
"""

import os
import subprocess
import sys

from report import run_test
from session import (BLACK, BLUE, RED, TIMEOUT, TITLE, WHITE, Failure, Session, log, poll, poll_shot,
                     wait_for_new_picture)
from spring_model import curve_pixels, model_samples
from stored_layout import CLIENT_SIZE, IMAGE_SIZE

RESULTS = ("edPeriod", "edTimeConstant", "edSpringStretch")


# --- checks -----------------------------------------------------------------

def near(session, shot, x, y, colour):
    """Whether the 3 × 3 neighbourhood of picture pixel (x, y) holds colour (the pen is 2 pixels wide)."""
    return any(session.picture_pixel(shot, x + dx, y + dy) == colour for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def empty_graph_problems(session, shot):
    """What is wrong with the empty graph: frame, axes and ticks in black on white, nothing else."""
    w, h = IMAGE_SIZE
    errors = []

    def expect(x, y, colour, what):
        got = session.picture_pixel(shot, x, y)
        if got != colour:
            errors.append(f"{what} at ({x}, {y}): {got} instead of {colour}")

    for x in range(w):
        expect(x, 0, BLACK, "frame")
        expect(x, h - 1, BLACK, "frame")
    for y in range(h):
        expect(0, y, BLACK, "frame")
        expect(w - 1, y, BLACK, "frame")
    for x in range(10, w - 9):
        expect(x, 320, BLACK, "zero-stretch axis")
    for y in range(10, h - 49):
        expect(70, y, BLACK, "stretch axis")
    for x in range(70, w - 9):
        expect(x, h - 35, BLACK, "time axis")
    for x in (5, 9, w - 9, w - 5):
        expect(x, 320, WHITE, "beyond the zero-stretch axis")
    for y in (5, 9, h - 49, h - 45):
        expect(70, y, WHITE, "beyond the stretch axis")
    colours = picture_colours(session, shot)
    if colours - {WHITE, BLACK}:
        errors.append(f"colours other than black and white in the empty graph: {sorted(colours - {WHITE, BLACK})}")
    return errors


def curve_problems(session, shot, curves):
    """What is wrong with curves, given as (name, colour, picture points), at the pixels the model gives;
    frame, axes and the white field around them intact."""
    w, h = IMAGE_SIZE
    errors = []
    for x in (0, w - 1):
        for y in range(0, h, 5):
            if session.picture_pixel(shot, x, y) != BLACK:
                errors.append(f"frame broken at ({x}, {y})")
    for x in range(0, w, 5):
        for y in (0, h - 1):
            if session.picture_pixel(shot, x, y) != BLACK:
                errors.append(f"frame broken at ({x}, {y})")
    for x in range(11, 60):
        if session.picture_pixel(shot, x, 320) != BLACK:
            errors.append(f"zero-stretch axis broken at ({x}, 320)")
    for y in list(range(10, 300)) + list(range(340, 631)):
        if session.picture_pixel(shot, 70, y) != BLACK:
            errors.append(f"stretch axis broken at (70, {y})")

    # Every 20th sample, where the curves lie apart and off the zero-stretch axis.
    checked = 0
    for i in range(0, min(len(points) for _, _, points in curves), 20):
        ys = [points[i][1] for _, _, points in curves]
        if any(abs(y - 320) < 4 for y in ys) or any(abs(a - b) < 5 for a in ys for b in ys if a is not b):
            continue
        checked += 1
        for name, colour, points in curves:
            x, y = points[i]
            if not near(session, shot, x, y, colour):
                errors.append(f"no {name} near sample {i} at ({x}, {y}): {session.picture_pixel(shot, x, y)}")
    if checked < 20:
        errors.append(f"only {checked} samples could be checked")

    # The first curve fixes the scale: its highest point lies on row 20, and one
    # with half the initial stretch reaches half as far from row 320. The
    # 2-pixel pen covers the row of a point and the one above it.
    for name, colour, points in curves:
        top = topmost_row(session, shot, colour)
        highest = min(y for _, y in points)
        if top not in (highest - 1, highest):
            errors.append(f"{name} curve's highest row is {top}, expected {highest - 1} or {highest}")

    # Far from every curve point and every axis line the field stays white.
    drawn = set().union(*(points for _, _, points in curves))
    for gx in range(85, w - 15, 23):
        for gy in range(15, h - 55, 19):
            if abs(gy - 320) <= 2 or any(abs(gx - px) <= 4 and abs(gy - py) <= 4 for px, py in drawn):
                continue
            got = session.picture_pixel(shot, gx, gy)
            if got != WHITE:
                errors.append(f"field not white at ({gx}, {gy}): {got}")

    colours = picture_colours(session, shot) - {WHITE, BLACK}
    expected = {colour for _, colour, _ in curves}
    if colours != expected:
        errors.append(f"curve colours {sorted(colours)} in the graph, expected {sorted(expected)}")
    return errors


def picture_colours(session, shot):
    """The set of colours in the graph's picture."""
    return shot.colours(session.picture_rows(shot))


def topmost_row(session, shot, colour):
    """The first row of the picture that holds colour, or None."""
    for y, row in enumerate(session.picture_rows(shot)):
        if colour in shot.colours([row]):
            return y
    return None


def run(session, checks):
    session.start_display(("xdotool", "import", "convert", "xclip"))
    log(f"Xvfb on display {session.display}")

    session.start_program()
    _, width, height = session.find_main_window()
    log(f"menu bar {height - CLIENT_SIZE[1]} pixels high")

    # The first frame: the empty graph.
    empty = poll_shot(session, "the empty graph to be shown",
                      lambda s: session.picture_pixel(s, 0, 0) == BLACK
                      and session.picture_pixel(s, IMAGE_SIZE[0] - 1, IMAGE_SIZE[1] - 1) == BLACK)
    checks.none_of("empty graph: frame, axes and ticks as drawn at start", empty_graph_problems(session, empty))
    empty_rows = session.picture_rows(empty)

    # Calculate fills the three results; editing an input empties them.
    session.enter("edBlocMass", "1")
    session.enter("edSpringConstant", "1")
    session.enter("edSpringStretch0", "0.1")
    session.enter("edCalcTime", "1")
    session.press("btCalc")
    poll_shot(session, "Calculate to show period, time constant and stretch",
              lambda s: all(session.shows_text(s, r) for r in RESULTS))
    for edit, text in zip(RESULTS, ("6.283", "63.195", "0.083")):
        read = session.text_of(edit, text)
        checks.check(read == text, f"Calculate showed {text} in {edit}", f"it reads {read!r}")

    # Two curves: blue for 0.1 m, then red for 0.05 m at the blue curve's scale.
    m, k = 1.0, 1.0
    first = model_samples(m, k, 0.1, 0.0, 10.0)
    stretch_max = max(abs(s) for _, s in first)
    blue = curve_pixels(first, 0.0, 10.0, stretch_max)
    red = curve_pixels(model_samples(m, k, 0.05, 0.0, 10.0), 0.0, 10.0, stretch_max)

    session.press("btDraw")
    one = wait_for_new_picture(session, "Draw to change the graph", empty_rows)
    checks.none_of("one curve: blue at the model's pixels, frame and axes intact",
                   curve_problems(session, one, [("blue", BLUE, blue)]))
    session.enter("edSpringStretch0", "0.05")
    poll_shot(session, "the results to be emptied after editing the initial stretch",
              lambda s: not any(session.shows_text(s, r) for r in RESULTS))
    log("editing the initial stretch emptied the results")
    session.press("btDraw")
    two = wait_for_new_picture(session, "the second Draw to change the graph", session.picture_rows(one))
    checks.none_of("two curves: blue and red at the model's pixels, frame and axes intact",
                   curve_problems(session, two, [("blue", BLUE, blue), ("red", RED, red)]))
    checks.check(session.shows_text(two, "edPeriod") and session.shows_text(two, "edTimeConstant"),
                 "Draw showed period and time constant")
    checks.check(not session.shows_text(two, "edSpringStretch"), "Draw left the spring stretch result empty")
    two_rows = session.picture_rows(two)
    target = os.environ.get("QUIVELLA_SAVE_SCREENSHOT")
    if target:
        two.save_png(target, session.window[0], session.window[1], width, height)
        log(f"screenshot saved to {target}")

    # A curve too large for the scale is refused and nothing is drawn.
    session.enter("edSpringStretch0", "0.5")
    session.press("btDraw")
    session.close_box("^Drawing error$")
    poll_shot(session, "the graph to show the two curves again", lambda s: session.picture_rows(s) == two_rows)
    log("refused curve left the graph as it was")

    # Clear brings back exactly the empty graph.
    session.press("btClear")
    cleared = poll_shot(session, "the graph to be cleared", lambda s: session.picture_rows(s) == empty_rows)
    checks.check(not picture_colours(session, cleared) & {BLUE, RED}, "Clear gave back the empty graph")

    # A missing mass is refused with a message.
    session.enter("edBlocMass", "")
    session.press("btCalc")
    session.close_box("^Invalid parameters$")

    check_tall_error_box(session, checks)

    # Help > About shows its box.
    session.choose_menu(menu_left=48, menu_width=40, item=1, item_count=2)
    session.close_box('^About "Quivella"$')

    # File > Exit ends the program with exit code 0.
    session.choose_menu(menu_left=4, menu_width=40, item=0, item_count=1)
    try:
        code = session.app.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("quivella did not end after File > Exit")
    checks.check(code == 0, "File > Exit ended the program with exit code 0",
                 f"exit code {code}:\n{session.program_output()}")

    check_french_calculation(session, checks)


def check_tall_error_box(session, checks):
    """A mass of 200 pasted lines: the error box that quotes them lies on the screen and Return closes it."""
    main = session.wait_for_window(f"^{TITLE}$")
    session.paste("edBlocMass", "\n".join(f"{i}.25" for i in range(1, 201)))
    session.press("btCalc")
    box = poll("the error box for 200 lines to open",
               lambda: session.check_running() or [w for w in session.program_windows() if w != main])[0]
    x, y, width, height = session.geometry(box)
    screen_width, screen_height = (int(v) for v in Session.screen_size.split("x")[:2])
    checks.check(x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height,
                 f"the error box for 200 lines lies on the {screen_width} × {screen_height} screen",
                 f"it is at ({x}, {y}), {width} × {height}")
    poll("the focus in the error box",
         lambda: session.x("xdotool", "getwindowfocus", check=False).stdout.strip() == str(box).encode())
    session.key("Return")
    session.wait_for_window_gone(box)
    session.check_running()
    log("  Return closed the error box and the program went on")


def check_french_calculation(session, checks):
    """One Calculate under French regional settings: commas in, commas out, digits intact."""
    session.start_program("fr_FR.UTF-8")
    window = session.wait_for_window(f"^{TITLE}$")
    for edit, text in (("edBlocMass", "1,5"), ("edSpringConstant", "1"), ("edSpringStretch0", "0,1"),
                       ("edCalcTime", "1")):
        session.enter(edit, text)
    session.press("btCalc")
    for edit, text in zip(RESULTS, ("7,695", "77,398", "0,072")):
        read = session.text_of(edit, text)
        checks.check(read == text, f"under fr_FR.UTF-8 Calculate showed {text} in {edit}", f"it reads {read!r}")
    session.app.terminate()
    session.app.wait(timeout=TIMEOUT)
    session.wait_for_window_gone(window)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    session = Session(sys.argv[1])
    return run_test(session, lambda checks: run(session, checks), os.path.abspath("e2e-failure.png"))


if __name__ == "__main__":
    sys.exit(main())
