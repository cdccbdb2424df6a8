#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser download's keyboard, clipboard and end, in headless Chromium, as a person meets them.

Serves the download's folder on 127.0.0.1 and, for each device pixel ratio of SCREENS, opens it in a
fresh headless Chromium. First, with nothing pressed, Chromium's accessibility tree (what screen readers
read) must name every edit by its caption and unit and give its value; after Calculate it must give the
results, while a box is open its text and OK, over the box, and the graph's menu each time it opens.
Then it types into each result edit after Calculate (nothing may change),
clicks behind an open box and closes it with Enter and with Escape, copies the graph with the graph's
menu and reads the clipboard's PNG back (its decoded pixels must be the picture shown), copies it
once more with the clipboard refused (a box must say so), and ends the program with File > Exit:
the ended page then has the focus on its button, which Enter presses, and the page threw nothing;
nor does Abort in the error box, pressed with the mouse. Right after a box closed with Enter, the graph's
menu opened with Shift+F10, the menu key or a right-click takes a click: Clear clears the graph.

Usage: drive_input.py <download folder> <work folder>
Exit code 0: passed, 1: failed.
"""

import base64
import os
import shutil
import sys
import tempfile
import time

from chromium import CONTROL, SHIFT, Browser, Server, picture_of_png
from drive_page import (CALCULATIONS, CURVES, ROOT, WINDOWS, ProgramPage, differences, drive, fit_problem,
                        picture_check, whole_window_problem)
from session import Failure, log, poll
from stored_layout import BUTTONS, EDITS, IMAGE_POS, IMAGE_SIZE

SCREENS = (1, 2)

RESULTS = ("edPeriod", "edTimeConstant", "edSpringStretch")

# What a screen reader calls each edit: its caption and its unit.
EDIT_NAMES = {
    "edBlocMass": "Mass of the bloc (kg)",
    "edSpringConstant": "Spring constant (N/m)",
    "edSpringStretch0": "Initial spring stretch (m)",
    "edCalcTime": "Time (s)",
    "edPeriod": "Period (s)",
    "edTimeConstant": "Time constant (s)",
    "edSpringStretch": "Spring stretch (m)",
    "edGraphTimeStart": "Graph start time (s)",
    "edGraphTimeEnd": "Graph end time (s)",
}
# The graph's times before anything is typed.
START_VALUES = {"edGraphTimeStart": "0", "edGraphTimeEnd": "10"}

# What the box says when the browser refuses the picture, above the browser's reason.
COPY_REFUSED = "The browser did not let the graph be copied to the clipboard."

# Whether the page's focus is on the hidden input through which Qt reads the keys.
KEYS_TO_PROGRAM = "document.activeElement?.tagName === 'INPUT' && 'data-qinputcontext' in document.activeElement"

# The clipboard's PNG as base64, read in the page. A read while the browser still writes the program's copy
# fails ("Clipboard data has changed"), as one read too early finds nothing: either is read again.
READ_PNG = """(async () => {
    let items, png;
    try {
        items = await navigator.clipboard.read();
        if (items.length !== 1 || !items[0].types.includes('image/png'))
            return 'items: ' + items.map(i => i.types.join('+')).join(', ');
        png = await items[0].getType('image/png');
    } catch (error) {
        if (error.name === 'InvalidStateError')
            return 'changed while read';
        throw error;
    }
    const bytes = new Uint8Array(await png.arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return 'png:' + btoa(text);
})()"""


def menu_item(program, text):
    """The screen-reader element of the open menu's item text, once it lies in the menu (its elements are
    placed before the menu is), else None."""
    menu = program.page.evaluate(f"(() => {{ const r = {WINDOWS}[1]?.getBoundingClientRect();"
                                 "return r ? [r.left, r.top, r.width, r.height] : null; })()")
    items = [e for w in program.elements()[1:] for e in w if e[1] == text and e[4] > 0]
    if not menu or not items:
        return None
    x, y, w, h = menu
    e = items[0]
    inside = x <= e[2] and e[2] + e[4] <= x + w + 1 and y <= e[3] and e[3] + e[5] <= y + h + 1
    return e if inside else None


def exceptions(browser, session):
    """The uncaught exceptions the page reported since the last call."""
    return [details.get("exception", {}).get("description") or details.get("text")
            for details in (event["exceptionDetails"]
                            for event in browser.taken_events("Runtime.exceptionThrown", session))]


def accessible(page):
    """What Chromium's accessibility tree, which screen readers read, holds: (role, name, value) of each node
    that is not ignored."""
    page.call("Accessibility.enable")

    def text(node, key):
        return str((node.get(key) or {}).get("value", ""))

    return [(text(n, "role"), text(n, "name"), text(n, "value"))
            for n in page.call("Accessibility.getFullAXTree")["nodes"] if not n.get("ignored")]


def edit_problems(nodes, values):
    """What differs between the tree's text boxes and the edits' names and the given values."""
    boxes = {name: value for role, name, value in nodes if role == "textbox"}
    problems = []
    for edit, name in EDIT_NAMES.items():
        if name not in boxes:
            problems.append(f"no text box named {name!r} ({edit})")
        elif edit in values and boxes[name] != values[edit]:
            problems.append(f"{name!r} has the value {boxes[name]!r}, not {values[edit]!r}")
    return problems


def box_problems(program, text):
    """What keeps a screen reader from reading the open box: its text and OK in the tree, their elements
    over the box."""
    problems = []
    nodes = accessible(program.page)
    if not any(text in name for _, name, _ in nodes):
        problems.append(f"no node reads {text!r}")
    if not any(role == "button" and name == "OK" for role, name, _ in nodes):
        problems.append("no button OK")
    x, y, w, h = program.page.evaluate(f"(() => {{ const r = {WINDOWS}[1].getBoundingClientRect();"
                                       "return [r.left, r.top, r.width, r.height]; })()")
    for tag, content, left, top, width, height, _ in program.elements()[1]:
        if width and height and not (x <= left and left + width <= x + w + 1 and y <= top and top + height <= y + h + 1):
            problems.append(f"the element {tag} {content!r} lies at {left:g}, {top:g}, the box at {x:g}, {y:g} "
                            f"({w:g} × {h:g})")
    return problems


def check_unaided_reader(checks, browser, server, ratio):
    """The page as a screen reader finds it, with nothing pressed: every edit named, the graph's times."""
    page = browser.new_page(server.url)
    try:
        found = [None]

        def named():
            found[0] = edit_problems(accessible(page), START_VALUES)
            return not found[0]

        try:
            poll("the screen reader's text boxes", named, timeout=20)
        except Failure:
            pass
        checks.none_of(f"ratio {ratio:g}: with nothing pressed the screen reader finds every edit by caption and "
                       "unit, with its value", found[0] or [])
    finally:
        page.close()


# The ways to open the graph's menu, given the program and the graph's centre in device pixels: from the
# keyboard at the graph's corner, and with the mouse where it is clicked.
MENU_OPENERS = (
    ("Shift+F10", lambda program, centre: program.page.key("F10", SHIFT)),
    ("the menu key", lambda program, centre: program.page.key("ContextMenu")),
    ("a right-click on the graph",
     lambda program, centre: program.page.click(centre[0] / program.ratio, centre[1] / program.ratio, "right")),
)


def check_menu_after_box(checks, browser, server, work, ratio):
    """Right after a box is closed with Enter, the graph's menu, opened each way of MENU_OPENERS, takes a
    click on an item: Clear, clicked with the mouse, clears the graph."""
    name = f"ratio {ratio:g}, the graph's menu after a box"
    program = ProgramPage(browser, server.url, work, name)

    check = picture_check(checks, program, name)

    left, top = program.rect(IMAGE_POS)
    width, height = program.rect(IMAGE_SIZE)
    centre = (program.client[0] + left + width // 2, program.client[1] + top + height // 2)
    empty = program.picture_rows(program.screenshot())
    for opener, open_menu in MENU_OPENERS:
        for edit, text in zip(("edBlocMass", "edSpringConstant", "edSpringStretch0"), CURVES[0]):
            program.enter(edit, text)
        program.press("btDraw")
        drawn = program.new_picture("Draw to change the graph", empty)
        program.enter("edBlocMass", "")
        program.press("btDraw")
        program.box()
        program.page.key("Enter")
        program.no_box()
        # The pointer rests on Draw, away from where the menu opens: Qt's menus take a click where the
        # pointer rested as they opened, with no move between, for the end of the press that opened them.
        what = f"after a box closed with Enter, Clear clicked in the menu {opener} opens clears the graph"
        try:
            open_menu(program, centre)
            item = poll("Clear in the graph's menu", lambda: menu_item(program, "Clear"), timeout=5)
            program.page.click(item[2] + item[4] / 2, item[3] + item[5] / 2)
            cleared = program.new_picture("Clear to change the graph", drawn)
            check(cleared == empty, what, differences(cleared, empty))
        except Failure as error:
            check(False, what, str(error))
            if len(program.elements()) > 1:
                program.page.key("Escape")
                program.no_box()
            program.press("btClear")
            program.new_picture("Clear to change the graph", drawn)
    program.page.close()


# The hidden input's on-screen keyboard: the text keyboard, or none.
INPUT_MODE = "[...document.body.children].find(e => e.tagName === 'INPUT' && 'data-qinputcontext' in e)?.inputMode"


def check_touch(checks, browser, server, work, ratio):
    """With a touch screen: a tap in an edit focuses it with the text keyboard, a tap on a result or a
    button asks for none, a tap on Calculate calculates, a long press on the graph opens its menu."""
    name = f"ratio {ratio:g}, touch"
    program = ProgramPage(browser, server.url, work, name)
    program.page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    check = picture_check(checks, program, name)

    def touch(rect, hold=0.0):
        left, top, width, height = program.rect(rect)
        x = (program.client[0] + left + width // 2) / program.ratio
        y = (program.client[1] + top + height // 2) / program.ratio
        program.page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        if hold:
            time.sleep(hold)
        program.page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    inputs, results = CALCULATIONS["en-US"][0]
    for edit, text in inputs:
        touch(EDITS[edit])
        mode = program.page.evaluate(INPUT_MODE)
        check(mode == "text", f"a tap in {edit} asks for the text keyboard", f"the input mode is {mode!r}")
        program.page.key("a", CONTROL)
        program.page.type(text)
        read = program.text_of(edit, text)
        check(read == text, f"after a tap in {edit}, what is typed goes there", f"it reads {read!r}")
    touch(BUTTONS["btCalc"])
    mode = program.page.evaluate(INPUT_MODE)
    check(mode == "none", "a tap on Calculate asks for no keyboard", f"the input mode is {mode!r}")
    for edit, text in results:
        read = program.text_of(edit, text)
        check(read == text, f"a tap on Calculate shows {text} in {edit}", f"it reads {read!r}")
    touch(EDITS["edPeriod"])
    mode = program.page.evaluate(INPUT_MODE)
    check(mode == "none", "a tap on a result asks for no keyboard", f"the input mode is {mode!r}")

    # Held still for a second, longer than a long press takes.
    touch((IMAGE_POS[0], IMAGE_POS[1], IMAGE_SIZE[0], IMAGE_SIZE[1]), hold=1.0)
    try:
        poll("the graph's menu to open", lambda: len(program.elements()) >= 2, timeout=5)
        items = [e[1] for e in program.elements()[1]]
        check("Copy graph" in items, "a long press on the graph opens its menu", f"it shows {items}")
        program.page.key("Escape")
        program.no_box()
    except Failure as error:
        check(False, "a long press on the graph opens its menu", str(error))
    program.page.close()


def check_screen(checks, browser, server, work, ratio):
    name = f"ratio {ratio:g}"
    program = ProgramPage(browser, server.url, work, name)
    session = program.page.session

    check = picture_check(checks, program, name)

    # Typing into a result changes nothing: a browser types through Qt's input method.
    inputs, results = CALCULATIONS["en-US"][0]
    for edit, text in inputs:
        program.enter(edit, text)
    program.press("btCalc")
    shown = dict(results)
    values = dict(shown, **START_VALUES)
    values.update(inputs)
    found = [None]

    def read_results():
        found[0] = edit_problems(accessible(program.page), values)
        return not found[0]

    try:
        poll("the screen reader to read the results", read_results, timeout=10)
    except Failure:
        pass
    check(not found[0], "after Calculate the screen reader reads each edit's value, results included",
          "; ".join(found[0] or []))
    for edit in RESULTS:
        read = program.text_of(edit, shown[edit])
        check(read == shown[edit], f"Calculate shows {shown[edit]} in {edit}", f"it reads {read!r}")
        program.click_control(EDITS[edit])
        program.page.type("777")
        program.page.key("Backspace")
        time.sleep(0.3)
        for other in RESULTS:
            read = program.text_of(other, shown[other])
            check(read == shown[other], f"typing into {edit} leaves {other} at {shown[other]}", f"it reads {read!r}")

    # A click behind an open box leaves the box the keyboard.
    left, top = program.rect(IMAGE_POS)
    width, height = program.rect(IMAGE_SIZE)
    for key in ("Enter", "Escape"):
        program.enter("edBlocMass", "")
        program.press("btCalc")
        program.box()
        if key == "Enter":
            problems = box_problems(program, "Bloc mass missing or invalid!")
            check(not problems, "the box's text and button are in the screen reader's tree, over the box",
                  "; ".join(problems))
        program.click_device(program.client[0] + left + width // 2, program.client[1] + top + height // 2)
        time.sleep(0.3)
        program.page.key(key)
        try:
            program.no_box()
            closed = True
        except Failure:
            closed = False
        check(closed, f"after a click on the window behind it, {key} closes the box")
        if not closed:
            # The mouse can still close it.
            program.page.key("Enter")
            return
        check(not program.ended(), f"{key} after the click: the program goes on")

    # Copy graph: one PNG on the clipboard, the picture as shown.
    for edit, text in zip(("edBlocMass", "edSpringConstant", "edSpringStretch0"), CURVES[0]):
        program.enter(edit, text)
    empty = program.picture_rows(program.screenshot())
    program.press("btDraw")
    drawn = program.new_picture("Draw to change the graph", empty)
    origin = server.url.rstrip("/")
    browser.call("Browser.grantPermissions", origin=origin, permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
    program.click_control(EDITS["edBlocMass"])
    # The graph's menu, each time it opens.
    for time_opened in ("first", "second"):
        program.page.key("F10", SHIFT)
        poll("the graph's menu to open", lambda: len(program.elements()) >= 2, timeout=5)
        items = [name for role, name, _ in accessible(program.page) if role == "menuitem"]
        check(all(item in items for item in ("Copy graph", "Copy data", "Clear")),
              f"the screen reader reads the graph's menu when it opens the {time_opened} time", f"it reads {items}")
        program.page.key("Escape")
        program.no_box()
        try:
            program.page.wait_for("the keys to go to the program again", KEYS_TO_PROGRAM, timeout=5)
            back = True
        except Failure:
            back = False
        check(back, f"after Escape closes the graph's menu the {time_opened} time, the keys go to the program")
    program.page.key("F10", SHIFT)
    poll("the graph's menu to open", lambda: len(program.elements()) >= 2, timeout=5)
    program.page.key("ArrowDown")
    program.page.key("Enter")

    def clipboard_png():
        answer = program.page.evaluate(READ_PNG)
        return answer if answer and answer.startswith("png:") else None

    try:
        answer = poll("the clipboard to hold a PNG", clipboard_png, timeout=10)
        copied = picture_of_png(base64.b64decode(answer[4:]))
        rows = copied.rows(0, 0, copied.width, copied.height)
        problem = differences(rows, drawn)
        check(not problem, "Copy graph puts the picture shown on the clipboard as one PNG", problem)
    except Failure as error:
        check(False, "Copy graph puts the picture shown on the clipboard as one PNG", str(error))
    check(len(program.elements()) == 1, "Copy graph shows no box when the browser takes the picture")

    # Refused, it says so.
    browser.call("Browser.setPermission", origin=origin, permission={"name": "clipboard-write"}, setting="denied")
    program.page.key("F10", SHIFT)
    poll("the graph's menu to open", lambda: len(program.elements()) >= 2, timeout=5)
    program.page.key("ArrowDown")
    program.page.key("Enter")
    try:
        texts = program.box()
        check(any(t.startswith(COPY_REFUSED) for t in texts), "a refused Copy graph shows a box that says so",
              f"it says {texts}")
        program.page.key("Enter")
        program.no_box()
    except Failure as error:
        check(False, "a refused Copy graph shows a box that says so", str(error))
    browser.call("Browser.resetPermissions")

    # Markup typed into an edit reaches the screen reader's elements as text: the error box quotes it,
    # and none of it may become an element of the page or run.
    markup = '<img src="x" onerror="window.quivellaInjected = 1">'
    program.enter("edBlocMass", markup)
    program.press("btCalc")
    program.box()
    time.sleep(0.3)
    problems = box_problems(program, f'"{markup}" is an invalid float.')
    check(not problems, "the error box quotes typed markup as text in the screen reader's tree", "; ".join(problems))
    # Qt's screen-reader elements live in a shadow root, which the document's own search does not enter.
    made = program.page.evaluate(f"[{ROOT}.querySelectorAll('img[src=\"x\"]').length"
                                 " + document.querySelectorAll('img[src=\"x\"]').length,"
                                 " typeof window.quivellaInjected]")
    check(made == [0, "undefined"], "typed markup makes no element of the page and runs nothing",
          f"images made and the mark: {made}")
    program.page.key("Enter")
    program.no_box()

    # Abort in the error box, pressed with the mouse, ends the program from inside the click's handling.
    check(not exceptions(browser, session), "the page threw nothing before Abort")
    program.enter("edBlocMass", "abc")
    program.press("btCalc")
    program.box()
    abort = next((e for e in program.elements()[1] if e[0] == "BUTTON" and e[1] == "Abort"), None)
    check(abort is not None, "the error box has Abort")
    if abort is None:
        return
    # Abort is the last button, at the box's lower right; the screen reader's element has its size.
    x, y, w, h = program.page.evaluate(f"(() => {{ const r = {WINDOWS}[1].getBoundingClientRect();"
                                       "return [r.left, r.top, r.width, r.height]; })()")
    program.page.click(x + w - abort[4] / 2 - 20 * ratio, y + h - abort[5] / 2 - 13 * ratio)
    program.page.wait_for("the page to say that Quivella ended", "document.getElementById('ended')?.hidden === false",
                          timeout=10)
    thrown = exceptions(browser, session)
    check(not thrown, "Abort throws no uncaught exception", f"the page threw {thrown}")
    program.page.key("Enter")
    program.wait_until_shown()

    # Exit: the ended page has the focus on its button, and nothing was thrown.
    program.choose_menu(0, 1)
    program.page.wait_for("the page to say that Quivella ended", "document.getElementById('ended')?.hidden === false",
                          timeout=10)
    time.sleep(0.3)
    focused = program.page.evaluate("document.activeElement?.id || document.activeElement?.tagName")
    check(focused == "restart", "after Exit the focus is on \"Start Quivella again\"", f"it is on {focused}")
    thrown = exceptions(browser, session)
    check(not thrown, "Exit throws no uncaught exception", f"the page threw {thrown}")
    program.page.key("Enter")
    program.wait_until_shown()
    check(not program.ended(), "Enter on the ended page starts Quivella again")


# A page of another site (a learning platform's) that shows Quivella in a frame at its top left, so that
# the frame's coordinates are the page's. attributes are the frame's permissions (allow, sandbox).
EMBEDDING = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A course page</title></head>
<body style="margin: 0">
<iframe src="{url}" title="Physics of springs" {attributes}
        style="border: 0; position: absolute; left: 0; top: 0; width: {width}; height: {height}"></iframe>
</body></html>
"""

# Frames of a set size (CSS pixels), sandboxed as a platform may sandbox them: the program runs and fetches
# its files, but may open no pop-up.
SIZED_FRAMES = ((1000, 600), (1366, 657))
NO_POPUPS = 'sandbox="allow-scripts allow-same-origin"'

# What the box says when the browser does not open the help document.
HELP_REFUSED = "The browser did not open the help document. Allow pop-ups for this page, or open Quivella.pdf " \
    "beside it."


class FramedPage:
    """The program's frame in a page of another site: scripts run in the frame's own session (Chromium puts
    a frame of another site in a process of its own), input and pictures go to the page."""

    def __init__(self, top, session):
        self.top = top
        self.browser = top.browser
        self.session = session

    def call(self, method, **params):
        if method.startswith("Input.") or method.startswith("Page.captureScreenshot"):
            return self.top.call(method, **params)
        return self.browser.call(method, session=self.session, **params)

    def evaluate(self, expression, timeout=30):
        return type(self.top).evaluate(self, expression, timeout)

    def wait_for(self, what, expression, timeout=30, interval=0.05):
        return type(self.top).wait_for(self, what, expression, timeout, interval)

    def click(self, x, y):
        self.top.click(x, y)

    def key(self, key, modifiers=0):
        self.top.key(key, modifiers)

    def type(self, text):
        self.top.type(text)

    def screenshot(self):
        return self.top.screenshot()


def framed_program(browser, server, embedder, work, attributes, name, size=("100%", "100%")):
    """The program in a frame of the embedding page, of size (CSS width and height) and with attributes; the
    page served by embedder on localhost, another site than the program's 127.0.0.1."""
    # A page of its own for each frame, so that the browser's cache never shows another's.
    page_name = "course-" + "".join(c if c.isalnum() else "-" for c in f"{attributes} {size}") + ".html"
    with open(os.path.join(embedder.folder, page_name), "w") as page:
        page.write(EMBEDDING.format(url=server.url, attributes=attributes, width=size[0], height=size[1]))
    top = browser.new_page()
    top.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False, flatten=True)
    top.open(f"http://localhost:{embedder.port}/{page_name}")
    attached = browser.take_event("Target.attachedToTarget", lambda p: p["targetInfo"]["type"] == "iframe",
                                  what="the program's frame")
    frame = FramedPage(top, attached["sessionId"])
    frame.call("Runtime.enable")
    program = ProgramPage.__new__(ProgramPage)
    program.browser, program.url, program.work, program.name, program.page = browser, server.url, work, name, frame
    # Fitted to the frame: the layout's density is read from the page.
    program.fitted, program.density = True, None
    program.wait_until_shown()
    return top, program


def check_framed(checks, browser, server, work, ratio):
    """In a frame of another site: Calculate, Copy graph with the frame allowed to write to the clipboard
    (read back), and refused with a box where it is not."""
    embedder = Server(tempfile.mkdtemp(prefix="quivella-embedding-"))
    try:
        for allow, allowed in (("clipboard-read; clipboard-write", True), ("", False)):
            name = f"ratio {ratio:g}, in a frame allowing {allow or 'nothing'}"
            top, program = framed_program(browser, server, embedder, work, f'allow="{allow}"', name)

            check = picture_check(checks, program, name)

            inputs, results = CALCULATIONS["en-US"][0]
            for edit, text in inputs:
                program.enter(edit, text)
            program.press("btCalc")
            for edit, text in results:
                read = program.text_of(edit, text)
                check(read == text, f"Calculate shows {text} in {edit}", f"it reads {read!r}")
            if allowed:
                # Whatever the page's and the frame's origin; the frame's allow attribute still decides.
                browser.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
            program.click_control(EDITS["edBlocMass"])
            program.page.key("F10", SHIFT)
            # Clicked, with the mouse, where the screen reader's element of the item lies.
            item = poll("Copy graph in the graph's menu", lambda: menu_item(program, "Copy graph"), timeout=5)
            program.page.click(item[2] + item[4] / 2, item[3] + item[5] / 2)
            if allowed:
                try:
                    answer = poll("the clipboard to hold a PNG", lambda: (lambda a: a if a and a.startswith("png:")
                                                                         else None)(program.page.evaluate(READ_PNG)),
                                  timeout=10)
                    copied = picture_of_png(base64.b64decode(answer[4:]))
                    check(copied.width > 0, "Copy graph puts a PNG on the clipboard")
                except Failure as error:
                    check(False, "Copy graph puts a PNG on the clipboard", str(error))
            else:
                try:
                    texts = program.box()
                    check(any(t.startswith(COPY_REFUSED) for t in texts), "Copy graph refused shows a box that says so",
                          f"it says {texts}")
                    program.page.key("Enter")
                    program.no_box()
                except Failure as error:
                    check(False, "Copy graph refused shows a box that says so", str(error))
            browser.call("Browser.resetPermissions")
            top.close()
    finally:
        embedder.stop()
        shutil.rmtree(embedder.folder, ignore_errors=True)


def check_framed_fit(checks, browser, server, work, ratio):
    """In frames of a set size of another site, sandboxed without pop-ups: the window fitted to the frame as to
    a page, whole in its scroll area with every control reachable; Help shows a box saying the browser did not
    open the document."""
    embedder = Server(tempfile.mkdtemp(prefix="quivella-embedding-"))
    try:
        for width, height in SIZED_FRAMES:
            name = f"ratio {ratio:g}, in a {width} × {height} frame without pop-ups"
            top, program = framed_program(browser, server, embedder, work, NO_POPUPS, name,
                                          (f"{width}px", f"{height}px"))

            check = picture_check(checks, program, name)

            shown = program.page.evaluate("[innerWidth, innerHeight]")
            check(shown == [width, height], f"the frame shows {width} × {height}", f"it shows {shown}")
            problem = fit_problem(program)
            check(not problem, "the window is laid out at the largest density at which it fits the frame", problem)
            problem = whole_window_problem(program)
            check(not problem, "the whole window lies in the frame's scroll area and every control can be clicked",
                  problem)
            program.click_control(EDITS["edBlocMass"])
            program.choose_menu(1, 1)
            try:
                texts = program.box()
                check(HELP_REFUSED in texts, "Help refused shows a box that says so", f"it says {texts}")
                program.page.key("Enter")
                program.no_box()
            except Failure as error:
                check(False, "Help refused shows a box that says so", str(error))
            check(not program.ended(), "the program runs on after Help")
            top.close()
    finally:
        embedder.stop()
        shutil.rmtree(embedder.folder, ignore_errors=True)


def run(state, checks, folder, work):
    state.server = Server(folder)
    log(f"serving {folder} at {state.server.url}")
    for ratio in SCREENS:
        state.browser = Browser(ratio=ratio)
        check_unaided_reader(checks, state.browser, state.server, ratio)
        check_screen(checks, state.browser, state.server, work, ratio)
        check_menu_after_box(checks, state.browser, state.server, work, ratio)
        check_touch(checks, state.browser, state.server, work, ratio)
        check_framed(checks, state.browser, state.server, work, ratio)
        check_framed_fit(checks, state.browser, state.server, work, ratio)
        state.browser.stop()
        state.browser = None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, work = sys.argv[1:]
    return drive("drive_input.py", ((folder, "download folder"),), work,
                 lambda state, checks: run(state, checks, folder, work))


if __name__ == "__main__":
    sys.exit(main())
