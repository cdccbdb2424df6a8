#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A comparison handed on as a link, in headless Chromium, as a teacher and a class meet it.

Serves the download's folder on 127.0.0.1 and, for each case of SCREENS (a device pixel ratio and a
browser language), opens it in a fresh headless Chromium with the clipboard allowed. There it draws a
comparison, chooses Copy link from the graph's menu and reads the link from the clipboard: the page's
address with the comparison as its fragment. The link opened in a fresh tab must draw the same graph,
pixel for pixel, and give back the field texts with no results; a fragment changed in that open tab must
draw the other comparison it holds. A link with a curve too large for the scale shows the refusal box,
with only the curves before it drawn, and once the test closes it the drawing goes on to the picture
drawn by hand. A table of fragments that hold no comparison (fields missing, words for numbers, 10,000
curves, script text, a later format) each show one box and draw nothing: the graph stays the empty
axes, the fields stay as typed and no script of the fragment runs. A picture of the page is kept in the
work folder at every failed check.

Usage: drive_link.py <download folder> <work folder>
Exit code 0: passed, 1: failed.
"""

import sys
import time

from chromium import SHIFT, Browser, Server
from drive_input import menu_item
from drive_page import CURVES, ROOT, WINDOWS, ProgramPage, differences, drive, picture_check, sign_of
from session import Failure, log, poll
from stored_layout import EDITS, IMAGE_POS

# (device pixel ratio, browser language): each is one fresh browser.
SCREENS = ((1, "en-US"), (2, "de-DE"))

# What a person types into the six input edits after drawing, with points; each language's decimal symbol
# replaces them. Blanks and markup are texts like any other.
FIELDS = (("edBlocMass", "0.7"), ("edSpringConstant", "2 <b>"), ("edSpringStretch0", "0.02"),
          ("edCalcTime", "1.5"), ("edGraphTimeStart", "0"), ("edGraphTimeEnd", "10"))
OTHER_FIELDS = (("edBlocMass", "3"), ("edSpringConstant", ""), ("edSpringStretch0", "-0.04"),
                ("edCalcTime", "x y"), ("edGraphTimeStart", "1"), ("edGraphTimeEnd", "9"))
RESULTS = ("edPeriod", "edTimeConstant", "edSpringStretch")

# Three curves by hand, the second too large for the scale the first set: it is refused with this box.
REFUSED_CURVES = (("1", "1", "0.1"), ("1", "1", "0.5"), ("0.5", "1", "0.05"))
REFUSED_FRAGMENT = "v=1&curve=1,1,0.1,0,10,blue&curve=1,1,0.5,0,10,red&curve=0.5,1,0.05,0,10,red" \
    "&mass=1&k=1&x0=0.05&t=&start=0&end=10"
REFUSAL = "Curve will not fit on drawing area!"

# Fragments that hold no comparison. The page's script would set the mark if any of it ran.
FIELDS_PART = "&mass=1&k=1&x0=0.1&t=&start=0&end=10"
MARK = "window.quivellaInjected"
BAD_FRAGMENTS = (
    ("fields missing", "v=1&curve=1,1,0.1,0,10,blue&mass=1"),
    ("no version", "curve=1,1,0.1,0,10,blue" + FIELDS_PART),
    ("a word for a number", "v=1&curve=1,one,0.1,0,10,blue" + FIELDS_PART),
    ("a comma for the point", "v=1&curve=1,1,0,1,0,10,blue" + FIELDS_PART),
    ("10,000 curves", "v=1" + "&curve=1,1,0.1,0,10,blue" * 10000 + FIELDS_PART),
    ("101 curves", "v=1" + "&curve=1,1,0.1,0,10,blue" * 101 + FIELDS_PART),
    ("script text for a number", f"v=1&curve=1,<img src=x onerror={MARK}=1>,0.1,0,10,blue" + FIELDS_PART),
    ("script text for a name", f"v=1&<script>{MARK}=1</script>=1&curve=1,1,0.1,0,10,blue" + FIELDS_PART),
    ("a later format", "v=2&curve=1,1,0.1,0,10,blue" + FIELDS_PART),
)
# How every box about such a link begins; the rest says what is wrong.
REFUSED_LINK = "The link cannot be opened: "

READ_TEXT = "navigator.clipboard.readText()"


def local(text, language):
    return text.replace(".", sign_of(language))


def type_curve(program, curve, language):
    for edit, text in zip(("edBlocMass", "edSpringConstant", "edSpringStretch0"), curve):
        program.enter(edit, local(text, language))


def type_fields(program, fields, language):
    for edit, text in fields:
        program.enter(edit, local(text, language))


def difference(rows, expected):
    """What differs between the graph's rows and the expected ones: '' when nothing does."""
    if not rows:
        return "there is no picture of the graph"
    return differences(rows, expected).replace("the desktop's", "the expected").replace("on the desktop", "expected")


def front(program):
    """Brings the program's tab to the front: only the front tab is painted, and has the clipboard."""
    program.page.call("Page.bringToFront")
    # A page reads and writes the clipboard only while it has the focus, which a tab brought to the front
    # after another closed does not always get in a headless browser.
    program.page.call("Emulation.setFocusEmulationEnabled", enabled=True)
    return program


def graph_now(program):
    return program.picture_rows(program.screenshot())


def settled_graph(program, what, expected):
    """The graph's rows once they equal expected and two screenshots agree; else, when the wait runs out, the
    rows last seen, for the check to say how they differ."""
    last = [None]

    def settled():
        rows = graph_now(program)
        done = rows == expected and rows == last[0]
        last[0] = rows
        return rows if done else None

    try:
        return poll(what, settled, timeout=20)
    except Failure:
        return last[0] or []


def draw(program, curves, language, boxes=()):
    """Types and draws each curve, closing with Enter the box each one of boxes (by its place) shows;
    returns the graph after each Draw."""
    pictures = []
    previous = graph_now(program)
    for i, curve in enumerate(curves):
        type_curve(program, curve, language)
        program.press("btDraw")
        if i in boxes:
            program.box()
            program.page.key("Enter")
            program.no_box()
            time.sleep(0.2)
            previous = graph_now(program)
        else:
            previous = program.new_picture(f"Draw {i + 1} to change the graph", previous)
        pictures.append(previous)
    return pictures


def outside(program, rows, rect):
    """The graph's rows with what lies under rect (the page's CSS pixels: left, top, right, bottom) and its
    shadow made black, so that a picture with a box over it can be compared around the box."""
    shadow = 32
    rect = (rect[0] - shadow, rect[1] - shadow, rect[2] + shadow, rect[3] + shadow)
    left, top = program.rect(IMAGE_POS)
    x0 = program.client[0] + left
    y0 = program.client[1] + top
    r = program.ratio
    first, last = max(0, int(rect[0] * r) - x0), int(rect[2] * r + 1) - x0
    covered = []
    for y, row in enumerate(rows):
        if int(rect[1] * r) <= y + y0 <= int(rect[3] * r + 1) and last > 0:
            row = row[:3 * first] + bytes(3 * (min(last, len(row) // 3) - first)) + row[3 * last:]
        covered.append(row)
    return covered


def choose_graph_item(program, item):
    """Opens the graph's menu from the keyboard and clicks the item, where its screen-reader element lies in
    the menu. A click in an edit first, as a person clicks in the window before using its keys, moves the
    pointer away: Qt's menus take a click where the pointer rested as the menu opened, with no move between
    (here the place of the item last chosen, the menu opening at the same corner), for the end of the press
    that opened them, and close without running the item."""
    program.click_control(EDITS["edBlocMass"])
    program.page.key("F10", SHIFT)
    try:
        found = poll(f"{item} in the graph's menu", lambda: menu_item(program, item), timeout=5)
    except Failure:
        raise Failure(f"no {item} in the graph's menu; the windows' elements: {program.elements()[1:]}") from None
    program.page.click(found[2] + found[4] / 2, found[3] + found[5] / 2)
    program.no_box()


def copy_link(program):
    """Copy link from the graph's menu; the link the clipboard then holds."""
    front(program)
    program.page.evaluate("navigator.clipboard.writeText('')")
    choose_graph_item(program, "Copy link")

    seen = [None]

    def copied():
        seen[0] = program.page.evaluate(READ_TEXT)
        return seen[0]

    try:
        return poll("the clipboard to hold the link", copied, timeout=10)
    except Failure:
        raise Failure(f"after Copy link the clipboard holds {seen[0]!r}") from None


def field_problems(program, fields, language):
    """What the six input edits and the three results read otherwise than fields and empty."""
    problems = []
    for edit, text in fields:
        expected = local(text, language)
        read = program.text_of(edit, expected)
        if read != expected:
            problems.append(f"{edit} reads {read!r}, not {expected!r}")
    for edit in RESULTS:
        read = program.text_of(edit, "")
        if read != "":
            problems.append(f"{edit} reads {read!r}, not nothing")
    return problems


def set_fragment(program, fragment):
    program.page.evaluate(f"location.hash = {fragment!r}")


def injected(program):
    """Whether anything of a fragment ran or became an element of the page."""
    # Qt's screen-reader elements live in a shadow root, which the document's own search does not enter.
    return program.page.evaluate(f"typeof {MARK} !== 'undefined' || document.querySelector('img[src=\"x\"]') !== null"
                                 f" || {ROOT}.querySelector('img[src=\"x\"], script') !== null")


def check_screen(checks, browser, server, work, ratio, language):
    name = f"ratio {ratio:g} {language}"
    origin = server.url.rstrip("/")
    browser.call("Browser.grantPermissions", origin=origin, permissions=["clipboardReadWrite",
                                                                          "clipboardSanitizedWrite"])
    teacher = ProgramPage(browser, server.url, work, f"{name} teacher")
    check = picture_check(checks, teacher, name)
    empty = graph_now(teacher)

    # The teacher's comparison, and its link.
    drawn = draw(teacher, CURVES, language)[-1]
    type_fields(teacher, FIELDS, language)
    link = copy_link(teacher)
    log(f"{name}: the link is {link}")
    check(link.startswith(server.url + "#v=1&") and link.count("#") == 1,
          "Copy link gives the page's address with the comparison as its fragment", f"it gives {link!r}")

    # The class opens it in a fresh tab.
    student = ProgramPage(browser, link, work, f"{name} student")
    check = picture_check(checks, student, name)
    shown = settled_graph(student, "the link's graph", drawn)
    check(shown == drawn, "the link opened in a fresh tab draws the teacher's graph pixel for pixel",
          difference(shown, drawn))
    checks.none_of(f"{name}: the link gives back the field texts and no results",
                   field_problems(student, FIELDS, language))

    # Another comparison, and its fragment put into the open tab.
    check = picture_check(checks, front(teacher), name)
    teacher.press("btClear")
    teacher.new_picture("Clear to change the graph", drawn)
    other = draw(teacher, CURVES[1:][::-1], language)[-1]
    type_fields(teacher, OTHER_FIELDS, language)
    second = copy_link(teacher)
    check(second != link, "Copy link of another comparison gives another link")
    check = picture_check(checks, front(student), name)
    set_fragment(student, second[second.index("#"):])
    shown = settled_graph(student, "the changed fragment's graph", other)
    check(shown == other, "a fragment changed in the open tab draws its comparison pixel for pixel",
          difference(shown, other))
    checks.none_of(f"{name}: the changed fragment gives back its field texts and no results",
                   field_problems(student, OTHER_FIELDS, language))

    # A curve refused on the way: the box waits to be closed, then the drawing goes on.
    check = picture_check(checks, front(teacher), name)
    teacher.press("btClear")
    teacher.new_picture("Clear to change the graph", other)
    type_fields(teacher, (("edGraphTimeStart", "0"), ("edGraphTimeEnd", "10")), language)
    by_hand = draw(teacher, REFUSED_CURVES, language, boxes=(1,))
    check(by_hand[0] == by_hand[1] != by_hand[2], "by hand, the second curve is refused and the third drawn")
    check = picture_check(checks, front(student), name)
    set_fragment(student, "#" + REFUSED_FRAGMENT)
    try:
        texts = student.box()
        check(REFUSAL in texts, "a link with a curve too large shows the refusal box", f"it shows {texts}")
        time.sleep(0.3)
        box = student.page.evaluate(f"(() => {{ const r = {WINDOWS}[1].getBoundingClientRect();"
                                    "return [r.left, r.top, r.right, r.bottom]; })()")
        shown = outside(student, graph_now(student), box)
        first = outside(student, by_hand[0], box)
        check(shown == first, "while the box is open only the curve before it is drawn, around the box",
              difference(shown, first))
        student.page.key("Enter")
        student.no_box()
    except Failure as error:
        check(False, "a link with a curve too large shows the refusal box", str(error))
    shown = settled_graph(student, "the drawing to go on after the box", by_hand[2])
    check(shown == by_hand[2], "once the box is closed the drawing goes on to the graph drawn by hand",
          difference(shown, by_hand[2]))
    check(not student.ended(), "the program runs on")

    # Fragments that hold no comparison, each in a tab showing the empty graph, with fields typed.
    check = picture_check(checks, front(teacher), name)
    teacher.press("btClear")
    poll("Clear to give the empty graph", lambda: graph_now(teacher) == empty)
    type_fields(teacher, (("edBlocMass", "1.25"), ("edSpringConstant", "3"), ("edSpringStretch0", "0.5")), language)
    # What the tab holds, as its own link says: no curves, the fields as typed.
    before = copy_link(teacher)
    typed = local("#v=1&mass=1.25&k=3&x0=0.5&", language)
    check(before.startswith(server.url + typed), f"with nothing drawn Copy link gives the field texts alone ({typed})",
          f"it gives {before!r}")
    for row, fragment in BAD_FRAGMENTS:
        set_fragment(teacher, "#" + fragment)
        try:
            texts = teacher.box()
            check(any(t.startswith(REFUSED_LINK) and "\n" not in t for t in texts),
                  f"{row}: one box says in one line that the link cannot be opened", f"it shows {texts}")
            teacher.page.key("Enter")
            teacher.no_box()
        except Failure as error:
            check(False, f"{row}: one box says in one line that the link cannot be opened", str(error))
        time.sleep(0.3)
        check(len(teacher.elements()) == 1, f"{row}: no second box follows")
        shown = graph_now(teacher)
        check(shown == empty, f"{row}: nothing is drawn", difference(shown, empty))
        after = copy_link(teacher)
        check(after == before, f"{row}: the fields are left as typed and no curve is added",
              f"Copy link gives {after!r}")
        check(not injected(teacher), f"{row}: nothing of the fragment runs or becomes an element of the page")

    # A link that holds no comparison, opened in a fresh tab: the box, and the page as it starts.
    fresh = ProgramPage(browser, server.url + "#" + BAD_FRAGMENTS[6][1], work, f"{name} fresh bad link")
    check = picture_check(checks, fresh, name)
    try:
        texts = fresh.box()
        check(any(t.startswith(REFUSED_LINK) for t in texts), "a fresh tab at a bad link says it cannot be opened",
              f"it shows {texts}")
        fresh.page.key("Enter")
        fresh.no_box()
    except Failure as error:
        check(False, "a fresh tab at a bad link says it cannot be opened", str(error))
    shown = graph_now(fresh)
    check(shown == empty, "a fresh tab at a bad link draws nothing", difference(shown, empty))
    check(not injected(fresh), "a fresh tab at a bad link runs nothing of it")
    for program in (fresh, student, teacher):
        program.page.close()
    browser.call("Browser.resetPermissions")


def run(state, checks, folder, work):
    state.server = Server(folder)
    log(f"serving {folder} at {state.server.url}")
    for ratio, language in SCREENS:
        state.browser = Browser(ratio=ratio, language=language)
        check_screen(checks, state.browser, state.server, work, ratio, language)
        state.browser.stop()
        state.browser = None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, work = sys.argv[1:]
    return drive("drive_link.py", ((folder, "download folder"),), work,
                 lambda state, checks: run(state, checks, folder, work))


if __name__ == "__main__":
    sys.exit(main())
