#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader reads of the real program on a private X server, through AT-SPI.

Runs itself inside a private session bus, starts the accessibility bus in it
and switches accessibility on as a screen reader does, starts quivella and
reads its whole window with pyatspi, the client library of Orca: every
edit's name (caption and unit), description and text, the labels, buttons
and menus, the results after Calculate, the text of the Invalid parameters
box and of the default error box, and the graph's description after two
Draws and after Clear. Numbers are typed with xdotool, buttons pressed
through their AT-SPI action. Once under the C locale and once under
de_DE.UTF-8, whose decimal symbol is a comma.

Usage: screen_reader.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server or no accessibility
bus can be started).
"""

import os
import re
import sys

from atspi import AccessibilityBus, Node, application, run_in_private_session_bus, walk
from report import run_test
from session import TITLE, Failure, Session, log, poll

# locale, its decimal symbol
LOCALES = [("C.UTF-8", "."), ("de_DE.UTF-8", ",")]

CALCULATION = "Spring stretch calculation"
# Each edit's accessible name, description and text at start, and the
# labels the window shows for its caption and unit.
EDITS = [
    ("Mass of the bloc (kg)", "", "", "Mass of the bloc", "kg"),
    ("Spring constant (N/m)", "", "", "Spring constant", "N/m"),
    ("Initial spring stretch (m)", "", "", "Initial spring stretch", "m"),
    ("Period (s)", "", "", "Period", "s"),
    ("Time constant (s)", "", "", "Time constant", "s"),
    ("Time (s)", CALCULATION, "", "Time", "s"),
    ("Spring stretch (m)", CALCULATION, "", "Spring stretch", "m"),
    ("Graph start time (s)", "", "0", "Graph start time", "s"),
    ("Graph end time (s)", "", "10", "Graph end time", "s"),
]
BUTTONS = ["Draw", "Clear", "Calculate"]
MENUS = [("File", ["Exit"]), ("Help", ["Help", "About"])]
TITLE_TEXT = "Damped motion of a vertical spring."
HEADING = "Spring stretch calculation:"

ERROR_TEXT_END = "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program."

FIRST_CURVE = ("blue, mass 1 kg, spring constant 1 N/m, initial stretch 0.1 m, start time 0 s, "
               "end time 10 s")
SECOND_CURVE = ("red, mass 1 kg, spring constant 1 N/m, initial stretch 0.05 m, start time 1.5 s, "
                "end time 7.5 s")


def localised(text, decimal):
    """text with each point between two digits written as decimal."""
    return re.sub(r"(\d)\.(\d)", lambda m: m.group(1) + decimal + m.group(2), text)


def enter(session, edit, text):
    """Types text into an edit as session.enter does, wherever the pointer was left."""
    # Buttons pressed through AT-SPI leave the pointer on the edit clicked
    # last, and xdotool's mousemove --sync would wait there for a move that
    # never comes: the pointer leaves first.
    session.x("xdotool", "mousemove", "--sync", "0", "0")
    session.enter(edit, text)


class Reader:
    """The program's accessible objects, read afresh each time, as a screen reader reads them."""

    def __init__(self, session):
        self.session = session
        self.app = application(session.app.pid)

    def nodes(self):
        return walk(self.app)

    def window(self, name):
        """The nodes of the program's top-level window named name, itself first; [] while there is none."""
        for top in self.app:
            if top is not None and top.name == name:
                return [Node(top, (name,))] + walk(top, (name,))
        return []

    def edit(self, name):
        found = [node for node in self.window(TITLE) if node.role == "text" and node.name == name]
        if len(found) != 1:
            raise Failure(f'{len(found)} edits named "{name}"')
        return found[0]

    def button(self, name, nodes=None):
        found = [node for node in (nodes or self.window(TITLE)) if node.role == "push button" and node.name == name]
        if not found:
            raise Failure(f'no button named "{name}"')
        return found[0]

    def text_of(self, name, expected):
        """The text of an edit, as soon as it reads expected, else what it read when the wait ran out."""
        seen = [None]

        def reads():
            seen[0] = self.edit(name).text
            return seen[0] == expected

        try:
            poll(f'"{name}" to read {expected!r}', reads)
        except Failure:
            pass
        return seen[0]

    def graph_description(self, expected):
        """The graph's description, as soon as it reads expected, else what it read when the wait ran out."""
        seen = [None]

        def reads():
            graphs = [node for node in self.window(TITLE) if node.name == "Graph"]
            seen[0] = graphs[0].description if len(graphs) == 1 else f"{len(graphs)} objects named Graph"
            return seen[0] == expected

        try:
            poll(f"the graph's description to read {expected!r}", reads)
        except Failure:
            pass
        return seen[0]


def check_controls(reader, checks):
    nodes = reader.window(TITLE)
    checks.check(bool(nodes) and nodes[0].role == "frame", f'the window is a frame named "{TITLE}"',
                 f"the program's windows: {[top.name for top in reader.app if top is not None]}")
    edits = {node.name: node for node in nodes if node.role == "text"}
    checks.check(sorted(edits) == sorted(name for name, *_ in EDITS), "every edit is named by caption and unit",
                 f"the edits are named {sorted(edits)}")
    labels = {node.name for node in nodes if node.role == "label"}
    for name, description, text, caption, unit in EDITS:
        edit = edits.get(name)
        if edit is None:
            continue
        checks.check(edit.description == description, f'"{name}" is described as "{description}"',
                     f'it is described as "{edit.description}"')
        checks.check(edit.text == text, f'"{name}" reads "{text}" at start', f"it reads {edit.text!r}")
        checks.check({caption, unit} <= labels, f'"{name}" is named by the labels "{caption}" and "{unit}"',
                     f"the labels read {sorted(labels)}")
    checks.check({TITLE_TEXT, HEADING} <= labels, "the title and the heading are read",
                 f"the labels read {sorted(labels)}")
    buttons = [node.name for node in nodes if node.role == "push button"]
    checks.check(sorted(buttons) == sorted(BUTTONS), f"the buttons are named {BUTTONS}", f"they are named {buttons}")
    graphs = [node for node in nodes if node.name == "Graph"]
    checks.check(len(graphs) == 1 and graphs[0].role == "image", 'the graph is an image named "Graph"',
                 f"found {graphs}")

    bars = [node for node in nodes if node.role == "menu bar"]
    menus = []
    if bars:
        for title in bars[0].accessible:
            items = [item.name for popup in title for item in popup] if title is not None else []
            menus.append((title.name if title is not None else None, items))
    checks.check(menus == MENUS, f"the menus read {MENUS}", f"they read {menus}")


def read_box(reader, checks, press, caption, text, buttons):
    """Presses the button named press, reads the box that opens and closes it with its OK button."""
    reader.button(press).press()
    box = poll(f'the box "{caption}"', lambda: reader.session.check_running() or reader.window(caption))
    said = set()
    for node in box:
        said.update(filter(None, (node.name, node.description, node.text)))
    checks.check(text in said, f'the box "{caption}" reads {text!r}', f"it reads {sorted(said)}")
    named = [node.name for node in box if node.role == "push button"]
    checks.check(named == buttons, f'the box "{caption}" has the buttons {buttons}', f"it has {named}")
    reader.button("OK", box).press()
    poll(f'the box "{caption}" to close', lambda: not reader.window(caption))
    log(f'  box "{caption}" read and closed')


def run_locale(session, checks, locale, decimal):
    log(f"--- {locale}")
    session.start_program(locale)
    try:
        session.find_main_window()
        reader = Reader(session)
        check_controls(reader, checks)
        checks.check(reader.graph_description("No curves drawn.") == "No curves drawn.",
                     "the empty graph is described as such")

        def local(text):
            return localised(text, decimal)

        # What is typed reads back as typed; Calculate's results are read.
        for edit, name, value in [("edBlocMass", "Mass of the bloc (kg)", "1"),
                                  ("edSpringConstant", "Spring constant (N/m)", "1"),
                                  ("edSpringStretch0", "Initial spring stretch (m)", local("0.1")),
                                  ("edCalcTime", "Time (s)", "1")]:
            enter(session, edit, value)
            read = reader.text_of(name, value)
            checks.check(read == value, f'"{name}" reads what was typed, {value!r}', f"it reads {read!r}")
        reader.button("Calculate").press()
        for name, value in [("Period (s)", "6.283"), ("Time constant (s)", "63.195"), ("Spring stretch (m)", "0.083")]:
            read = reader.text_of(name, local(value))
            checks.check(read == local(value), f'after Calculate "{name}" reads {local(value)!r}', f"it reads {read!r}")

        # The boxes' texts.
        enter(session, "edBlocMass", "")
        read_box(reader, checks, "Calculate", "Invalid parameters", "Bloc mass missing or invalid!", ["OK"])
        enter(session, "edBlocMass", "abc")
        read_box(reader, checks, "Calculate", "quivella", '"abc" is an invalid float.' + ERROR_TEXT_END,
                 ["OK", "Abort"])

        # The graph's description after two Draws and after Clear.
        enter(session, "edBlocMass", "1")
        reader.button("Draw").press()
        expected = local(f"1 curve drawn: {FIRST_CURVE}.")
        read = reader.graph_description(expected)
        checks.check(read == expected, "after one Draw the graph's description names its curve", f"it reads {read!r}")
        enter(session, "edSpringStretch0", local("0.05"))
        enter(session, "edGraphTimeStart", local("1.5"))
        enter(session, "edGraphTimeEnd", local("7.5"))
        reader.button("Draw").press()
        expected = local(f"2 curves drawn: {FIRST_CURVE}; {SECOND_CURVE}.")
        read = reader.graph_description(expected)
        checks.check(read == expected, "after two Draws the graph's description names both curves",
                     f"it reads {read!r}")
        reader.button("Clear").press()
        read = reader.graph_description("No curves drawn.")
        checks.check(read == "No curves drawn.", "after Clear the graph is described as empty", f"it reads {read!r}")
    finally:
        session.app.kill()
        session.app.wait()
        session.app = None


def run(session, checks):
    session.start_display(("xdotool",))
    bus = AccessibilityBus(session.display, session.temp)
    try:
        for locale, decimal in LOCALES:
            run_locale(session, checks, locale, decimal)
    finally:
        bus.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    run_in_private_session_bus()
    session = Session(os.path.abspath(sys.argv[1]))
    return run_test(session, lambda checks: run(session, checks))


if __name__ == "__main__":
    sys.exit(main())
