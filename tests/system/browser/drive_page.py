#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the browser download in headless Chromium, as a person at the page would.

Serves the download's folder on 127.0.0.1 and opens it in a fresh headless
Chromium for each case of SCREENS (a device pixel ratio and a browser
language). There it checks the window's size against the stored layout at
96 × the ratio dpi, types and clicks at the controls' places, reads
Calculate's results from the page's screen-reader elements (which Qt makes
once its hidden "Enable Screen Reader" button is pressed), answers the
"Invalid parameters" box and the error box of an invalid number with Enter
and with Escape, draws three curves and compares the graph pixel for pixel
with the desktop program's at the same density on a private Xvfb (the same
Qt version), clears it, reads About's lines, follows Help to the document's
URL in a new tab and ends the program with File > Exit, after which the page
says so and starts it again. Copies of the folder with a file missing or
broken, a browser without WebAssembly and the page opened from disk each
show the page's own message. A picture of the page is kept in the work
folder at every failed check.

Usage: drive_page.py <download folder> <desktop quivella> <work folder> <version>
Exit code 0: passed, 1: failed.
"""

import base64
import os
import re
import sys
import time
from fractions import Fraction

import wine
from chromium import CONTROL, Browser, Server
from report import run_test
from session import BLACK, BLUE, RED, WHITE, Failure, log, poll
from stored_layout import BUTTONS, CLIENT_SIZE, CONTROLS, EDITS, IMAGE_POS, IMAGE_SIZE

# (device pixel ratio, browser language): each is one fresh browser.
SCREENS = ((1, "en-US"), (2, "de-DE"))

# Calculate's inputs and results, the desktop tests' values; under a German
# browser a comma both ways.
CALCULATIONS = {
    "en-US": [((("edBlocMass", "1"), ("edSpringConstant", "1"), ("edSpringStretch0", "0.1"), ("edCalcTime", "1")),
               (("edPeriod", "6.283"), ("edTimeConstant", "63.195"), ("edSpringStretch", "0.083")))],
    "de-DE": [((("edBlocMass", "1,5"), ("edSpringConstant", "1"), ("edSpringStretch0", "0,1"), ("edCalcTime", "1")),
               (("edPeriod", "7,695"), ("edTimeConstant", "77,398"), ("edSpringStretch", "0,072"))),
              ((("edBlocMass", "0,025"), ("edSpringConstant", "1"), ("edSpringStretch0", "0,1"),
                ("edCalcTime", "0,1")),
               (("edPeriod", "0,993"), ("edTimeConstant", "9,992"), ("edSpringStretch", "0,059")))],
}

# Three springs drawn over 0 … 10 s, each in the next colour at the first one's scale: mass, spring
# constant, initial stretch, as a person types them in English.
CURVES = (("1", "1", "0.1"), ("1", "1", "0.05"), ("0.5", "1", "0.08"))

# The boxes and what closes them; neither may end the program.
BOXES = (
    # what is typed as the mass, the box's text, the key that closes it
    ("", "Bloc mass missing or invalid!", "Enter"),
    ("", "Bloc mass missing or invalid!", "Escape"),
    ("abc", '"abc" is an invalid float.\n\nPress OK to ignore and risk data corruption.', "Enter"),
    ("abc", '"abc" is an invalid float.\n\nPress OK to ignore and risk data corruption.', "Escape"),
)

# Qt's screen-reader elements and windows live in the shadow root of its container.
ROOT = "document.getElementById('qt-shadow-container').shadowRoot"
ROOT_THERE = "document.getElementById('qt-shadow-container')?.shadowRoot != null"
WINDOWS = f"[...{ROOT}.querySelectorAll('.qt-window')].filter(w => w.style.display !== 'none')"
# Every screen-reader element of the page's windows: its tag, text (an input's value), its rectangle in
# CSS pixels and its id (Qt's path of object names, "QApplication.fSprings.fSpringsClient.edBlocMass").
ELEMENTS_OF = """((windows) => windows.map(w => [...w.querySelectorAll('.qt-window-a11y-container *')]
    .filter(e => e.tagName !== 'DIV')
    .map(e => { const r = e.getBoundingClientRect();
                return [e.tagName, e.tagName === 'INPUT' ? e.value : e.textContent,
                        r.left, r.top, r.width, r.height, e.id]; })))"""


def scaled(value, dpi):
    return wine.scaled(value, dpi)


def sign_of(language):
    return "," if language.startswith("de") else "."


class Desktop(wine.Screen):
    """The desktop program on a private Xvfb large enough for the window at 192 dpi."""

    screen_size = "2800x1800x24"


def desktop_graphs(native, work, dpis):
    """For each density: the desktop program's graph before Draw and after each of the three curves."""
    screen = Desktop(native, None, work)
    graphs = {}
    try:
        screen.start_display(("xdotool", "import", "convert"))
        for dpi in dpis:
            screen.dpi = dpi
            screen.start_linux_program()
            screen.wait_for_main_window()
            empty = wine.x11.poll_shot(screen, "the desktop program's empty graph",
                                       lambda s: screen.picture_pixel(s, 0, 0) == BLACK)
            pictures = [screen.picture_rows(empty)]
            for mass, constant, stretch in CURVES:
                for edit, text in (("edBlocMass", mass), ("edSpringConstant", constant),
                                   ("edSpringStretch0", stretch)):
                    screen.enter(edit, text)
                screen.press("btDraw")
                pictures.append(screen.picture_rows(
                    wine.x11.wait_for_new_picture(screen, "the desktop program's Draw", pictures[-1])))
            graphs[dpi] = pictures
            screen.end_program()
            screen.app = None
    except Failure:
        screen.report_failure(os.path.join(work, "desktop-failure.png"))
        raise
    finally:
        screen.stop()
    return graphs


class ProgramPage:
    """The program in one tab of a browser: its window located in device pixels, its controls at the
    stored layout's places at the page's density."""

    def __init__(self, browser, url, work, name, metrics=None):
        self.browser = browser
        self.url = url
        self.work = work
        self.name = name
        # The layout's density in the page's pixels, where it is not 96 dpi (a fitted window).
        self.density = None
        self.fitted = metrics is not None
        self.page = browser.new_page()
        if metrics:
            set_metrics(self.page, *metrics)
        self.page.open(url)
        self.wait_until_shown()

    def wait_until_shown(self):
        # While the page reloads, its elements are not there yet.
        self.page.wait_for("the program's window in the page",
                           f"document.getElementById('screen')?.hidden === false && {ROOT_THERE} && "
                           f"{WINDOWS}.length > 0 && {WINDOWS}[0].querySelector('canvas') !== null")
        self.ratio = self.page.evaluate("window.devicePixelRatio")
        self.dpi = round(96 * self.ratio)
        # The screen reader's elements come with a click on Qt's hidden button.
        self.page.evaluate(f"[...{ROOT}.querySelectorAll('button')]"
                           ".find(b => b.textContent === 'Enable Screen Reader')?.click()")
        self.page.wait_for("the screen reader's elements", f"{ELEMENTS_OF}({WINDOWS})[0].length > 10")
        if self.fitted:
            self.density = layout_density(self)[0]
        self.locate()

    def locate(self):
        """Finds the window's canvas and, from the graph's frame, the client area, in device pixels."""
        left, top, width, height = self.page.evaluate(
            f"(() => {{ const r = {WINDOWS}[0].querySelector('canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height]; })()")
        r = self.ratio
        self.canvas = (round(left * r), round(top * r), round(width * r), round(height * r))
        x, y = self.canvas[:2]
        image_left, image_top = self.rect(IMAGE_POS)
        # Right of the caption, whose letters are black at high densities.
        column = x + image_left + self.rect((IMAGE_SIZE[0] - 100,))[0]

        def frame_top():
            shot = self.screenshot()
            rows = [row for row in range(y, min(shot.height, y + image_top + scaled(60, self.dpi)))
                    if shot.at(column, row) == BLACK]
            return rows[0] if rows else None

        top_row = poll("the graph's frame", frame_top)
        self.client = (x, top_row - image_top)

    def rect(self, rect):
        """A rectangle of the stored layout in device pixels, as the page lays it out."""
        if self.density is None:
            return tuple(scaled(v, self.dpi) for v in rect)
        # Qt lays the window out in whole pixels of the page, which the browser shows at the ratio.
        return tuple(round(scaled(v, self.density) * self.ratio) for v in rect)

    def screenshot(self):
        return self.page.screenshot()

    def keep_picture(self, what):
        """A picture of the page in the work folder, named after what failed."""
        name = re.sub(r"[^A-Za-z0-9]+", "-", f"{self.name} {what}").strip("-")[:90] + ".png"
        path = os.path.join(self.work, name)
        try:
            shot = self.page.call("Page.captureScreenshot", format="png")["data"]
            with open(path, "wb") as f:
                f.write(base64.b64decode(shot))
            log(f"  picture of the page: {path}")
        except (Failure, OSError) as error:
            log(f"  (no picture of the page: {error})")

    # input, at the controls' places

    def click_device(self, x, y):
        self.page.click(x / self.ratio, y / self.ratio)

    def click_control(self, rect):
        left, top, width, height = self.rect(rect)
        self.click_device(self.client[0] + left + width // 2, self.client[1] + top + height // 2)

    def enter(self, edit, text):
        self.click_control(EDITS[edit])
        self.page.key("a", CONTROL)
        if text:
            self.page.type(text)
        else:
            self.page.key("Backspace")

    def press(self, button):
        self.click_control(BUTTONS[button])

    # the screen reader's view

    def elements(self):
        """Per shown window, its screen-reader elements: (tag, text, left, top, width, height) in CSS pixels."""
        return self.page.evaluate(f"{ELEMENTS_OF}({WINDOWS})")

    def element_of(self, name):
        """The main window's screen-reader element of the control with this object name, or None."""
        return next((e for e in self.elements()[0] if e[6].endswith("." + name)), None)

    def placement_problem(self, name):
        """How far the screen-reader element of a control lies from the control, in device pixels."""
        element = self.element_of(name)
        if element is None:
            return f"the screen reader has no element for {name}"
        left, top = self.rect(CONTROLS[name][:2])
        x, y = self.client[0] + left, self.client[1] + top
        got = (round(element[2] * self.ratio), round(element[3] * self.ratio))
        if abs(got[0] - x) > self.ratio + 1 or abs(got[1] - y) > self.ratio + 1:
            return f"its element lies at {got}, the control at {(x, y)}"
        return ""

    def text_of(self, edit, expected):
        """The edit's text as the screen reader has it: expected as soon as it reads so, else what it read
        when the wait ran out."""
        seen = [None]

        def read():
            element = self.element_of(edit)
            seen.append(element[1] if element else None)
            return seen[-1] == expected

        try:
            poll(f"{edit} to read {expected!r}", read)
        except Failure:
            pass
        return seen[-1]

    def box(self):
        """The texts of the one box shown over the window, once there is one."""
        def shown():
            windows = self.elements()
            return windows[1:] if len(windows) == 2 else None
        return [element[1] for element in poll("a box over the window", shown)[0]]

    def no_box(self):
        poll("the box to close", lambda: len(self.elements()) == 1)

    def ended(self):
        return self.page.evaluate("document.getElementById('ended')?.hidden === false")

    def choose_menu(self, rights, downs):
        """From the keyboard: F10 selects the menu bar, Right rights times moves along it, Down opens the
        menu at its first item and moves downs - 1 items further, and Enter chooses it."""
        self.page.key("F10")
        for _ in range(rights):
            self.page.key("ArrowRight")
        self.page.key("ArrowDown")
        poll("the menu to open", lambda: len(self.elements()) >= 2, timeout=5)
        for _ in range(downs - 1):
            self.page.key("ArrowDown")
        self.page.key("Enter")

    # the graph

    def picture_rows(self, shot):
        left, top = self.rect(IMAGE_POS)
        width, height = self.rect(IMAGE_SIZE)
        return shot.rows(self.client[0] + left, self.client[1] + top, width, height)

    def new_picture(self, what, previous):
        """The graph's rows once they differ from previous and two screenshots agree."""
        last = [None]

        def settled():
            rows = self.picture_rows(self.screenshot())
            done = rows != previous and rows == last[0]
            last[0] = rows
            return rows if done else None

        return poll(what, settled)


def differences(rows, reference):
    """What differs between two pictures given as rows of RGB bytes: '' when nothing does."""
    if len(rows) != len(reference) or any(len(a) != len(b) for a, b in zip(rows, reference)):
        return f"the picture is {len(rows[0]) // 3} × {len(rows)}, the desktop's {len(reference[0]) // 3} × " \
               f"{len(reference)}"
    points = [(x // 3, y) for y, (a, b) in enumerate(zip(rows, reference)) if a != b
              for x in range(0, len(a), 3) if a[x:x + 3] != b[x:x + 3]]
    if not points:
        return ""
    xs, ys = [x for x, _ in points], [y for _, y in points]
    first = points[0]
    return (f"{len(points)} pixels differ, within x {min(xs)} … {max(xs)}, y {min(ys)} … {max(ys)}; the first at "
            f"{first}: {tuple(rows[first[1]][3 * first[0]:3 * first[0] + 3])} in the page, "
            f"{tuple(reference[first[1]][3 * first[0]:3 * first[0] + 3])} on the desktop")


# Page sizes that laptops, Chromebooks, tablets and phones leave to a page (CSS pixels) and their device pixel
# ratios: 1366 × 768 Chromebooks below the browser's bars, 1920 × 1080 at 150 %, Chromebooks at 125 %, an
# older 4:3 screen, a phone at 2.625 and a large screen at 2.
# 1097 × 548 at 1.75 is 1920 × 1080 at 175 % below the browser's bars.
PAGES = ((1366, 657, 1), (1280, 620, 1.5), (1536, 730, 1.25), (1024, 768, 1), (412, 915, 2.625), (2560, 1440, 2),
         (1097, 548, 1.75))
# Below this density (in the page's pixels) the window is not made smaller; the page scrolls instead.
SMALLEST_DENSITY = 48

CANVAS = f"{WINDOWS}[0].querySelector('canvas')"
# The canvas's place and size in CSS pixels of the page (not of the viewport), its backing store, and the
# device-pixel box the browser reports for it.
CANVAS_BOXES = f"""new Promise((resolve) => {{
    const canvas = {CANVAS};
    const observer = new ResizeObserver((entries) => {{
        observer.disconnect();
        const box = entries[0].devicePixelContentBoxSize[0];
        const r = canvas.getBoundingClientRect();
        resolve([r.left + scrollX, r.top + scrollY, r.width, r.height, canvas.width, canvas.height,
                 box.inlineSize, box.blockSize]);
    }});
    observer.observe(canvas, {{ box: "device-pixel-content-box" }});
}})"""
PAGE_EXTENT = "[document.documentElement.scrollWidth, document.documentElement.scrollHeight, " \
    "document.documentElement.clientWidth, document.documentElement.clientHeight]"


def set_metrics(page, width, height, ratio):
    """The page's visible size in CSS pixels and its device pixel ratio, as a screen or a zoom gives them."""
    page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
              mobile=False)


def layout_density(program):
    """The whole density (in the page's pixels) at which the controls lie where the screen reader finds them."""
    elements = {e[6].rsplit(".", 1)[-1]: e for e in program.elements()[0]}
    named = [name for name in ("edBlocMass", "btCalc", "btDraw", "edGraphTimeEnd") if name in elements]
    if len(named) < 4:
        raise Failure(f"the screen reader has elements only for {named}")
    origin = program.page.evaluate(f"(() => {{ const r = {CANVAS}.getBoundingClientRect(); "
                                   "return [r.left, r.top]; })()")

    def fits(density):
        # Every control at its place across the window and below the first one (the menu bar's height is not
        # known); the elements of edits are wider than the edits by their padding.
        base = elements[named[0]]
        by = CONTROLS[named[0]][1]
        return all(abs(elements[n][2] - origin[0] - scaled(CONTROLS[n][0], density)) <= 0.5
                   and abs((elements[n][3] - base[3]) - (scaled(CONTROLS[n][1], density) - scaled(by, density)))
                   <= 0.5 for n in named)

    found = [density for density in range(24, 200) if fits(density)]
    if len(found) != 1:
        raise Failure(f"the controls' places fit the densities {found}, not one")
    density = found[0]
    base = elements[named[0]]
    client = (base[2] - scaled(CONTROLS[named[0]][0], density) - origin[0],
              base[3] - scaled(CONTROLS[named[0]][1], density) - origin[1])
    return density, client


def whole_window_problem(program):
    """What keeps the window from lying whole in the page's scroll area, or a control from being clicked: ''
    when nothing does. Each control is scrolled to and must be the main window's at its centre."""
    left, top, width, height = program.page.evaluate(CANVAS_BOXES)[:4]
    scroll_width, scroll_height, _, _ = program.page.evaluate(PAGE_EXTENT)
    if left < 0 or top < 0 or left + width > scroll_width + 0.01 or top + height > scroll_height + 0.01:
        return f"the window at {left}, {top}, {width} × {height} reaches beyond the page's {scroll_width} × " \
               f"{scroll_height}"
    density, (client_left, client_top) = layout_density(program)
    for name in (*EDITS, *BUTTONS):
        x, y, w, h = (scaled(v, density) for v in CONTROLS[name])
        centre = (left + client_left + x + w / 2, top + client_top + y + h / 2)
        hit = program.page.evaluate(f"""(() => {{
            scrollTo({centre[0]} - innerWidth / 2, {centre[1]} - innerHeight / 2);
            const x = {centre[0]} - scrollX, y = {centre[1]} - scrollY;
            if (x < 0 || y < 0 || x >= document.documentElement.clientWidth ||
                y >= document.documentElement.clientHeight) return "out of the page's view";
            const e = {ROOT}.elementFromPoint(x, y);
            return e && e.closest('.qt-window') === {WINDOWS}[0] ? "" : "covered by " + (e ? e.tagName : "nothing");
        }})()""")
        if hit:
            return f"{name} cannot be clicked: {hit}"
    program.page.evaluate("scrollTo(0, 0)")
    return ""


def sharpness_problem(program):
    """'' when the canvas shows each of its pixels on a device pixel: its backing store is its device-pixel box,
    and its place and size in the page are whole device pixels; else what is not."""
    left, top, width, height, store_w, store_h, box_w, box_h = program.page.evaluate(CANVAS_BOXES)
    r = program.ratio
    device = [v * r for v in (left, top, width, height)]
    if any(abs(v - round(v)) > 1e-6 for v in device):
        return f"the canvas lies at {device} device pixels"
    # Under Chromium's emulated ratio the device-pixel box is reported in CSS pixels: its CSS box times the
    # ratio is what the browser shows it on.
    if (store_w, store_h) != (round(device[2]), round(device[3])):
        return f"the canvas's backing store is {store_w} × {store_h}, its device pixels {device[2]} × {device[3]} " \
               f"(the browser reports {box_w} × {box_h})"
    return ""


def fit_problem(program):
    """'' when the window is laid out at the largest whole density up to 96 at which it fits what the page
    shows, or at the smallest one where none fits; else what it was laid out at and why that is not it."""
    density, client = layout_density(program)
    # What it showed at start, before the window's size could give it scroll bars.
    view_w, view_h = program.page.evaluate("[innerWidth, innerHeight]")

    # The window's size before it was padded to whole device pixels: its client area below the menu bar.
    # At one dpi more the menu bar is no lower.
    def size(dpi):
        return scaled(CLIENT_SIZE[0], dpi), scaled(CLIENT_SIZE[1], dpi) + round(client[1])

    fits = size(density)[0] <= view_w and size(density)[1] <= view_h
    larger = size(density + 1)
    if density > 96 or (not fits and density != SMALLEST_DENSITY) or \
            (density < 96 and larger[0] <= view_w and larger[1] <= view_h):
        return f"at {density} dpi it is {size(density)} in {view_w} × {view_h}; at one more {larger}"
    return ""


def whole_inwards(start, end, ratio):
    """The first place from start on and the last up to end (CSS pixels from the window's corner) that are whole
    device pixels at ratio."""
    r = Fraction(ratio)
    first = next(p for p in range(start, end) if (p * r).denominator == 1)
    last = next(p for p in range(end, first, -1) if (p * r).denominator == 1)
    return first, last


def graph_place(program):
    """The graph's place and size in CSS pixels from the window's corner: the stored layout's at the page's
    density, its edges moved inwards onto whole device pixels, so that the picture drawn in device pixels from
    its corner shows whole."""
    density, client = layout_density(program)
    left = round(client[0]) + scaled(IMAGE_POS[0], density)
    top = round(client[1]) + scaled(IMAGE_POS[1], density)
    x0, x1 = whole_inwards(left, left + scaled(IMAGE_SIZE[0], density), program.ratio)
    y0, y1 = whole_inwards(top, top + scaled(IMAGE_SIZE[1], density), program.ratio)
    return x0, y0, x1 - x0, y1 - y0


def frame_problem(program):
    """'' when the graph's frame is one black device pixel wide with white inside, no grey around it, and its
    edges on whole device pixels. Each edge is looked at with the page scrolled to it, as on a phone the graph
    is wider than the page."""
    gx, gy, gw, gh = graph_place(program)
    left, top, _, _ = program.page.evaluate(CANVAS_BOXES)[:4]
    r = program.ratio
    # Device pixels of the page, from its top-left corner.
    x0 = round((left + gx) * r)
    y0 = round((top + gy) * r)
    w = round(gw * r)
    h = round(gh * r)
    middle = (x0 + w // 2, y0 + h // 3)
    view = program.page.evaluate("[innerWidth, innerHeight]")
    try:
        for what, edge, inside in (("left", (x0, middle[1]), (x0 + 1, middle[1])),
                                   ("right", (x0 + w - 1, middle[1]), (x0 + w - 2, middle[1])),
                                   ("top", (middle[0], y0), (middle[0], y0 + 1)),
                                   ("bottom", (middle[0], y0 + h - 1), (middle[0], y0 + h - 2))):
            # Scrolled by multiples of 8 CSS pixels, whole device pixels at every ratio tested.
            wanted = [max(0, int((edge[i] / r - view[i] / 2) // 8) * 8) for i in (0, 1)]
            scroll = program.page.evaluate(f"""(() => {{
                const root = document.documentElement, most = (extent, shown) => Math.floor((extent - shown) / 8) * 8;
                scrollTo(Math.min({wanted[0]}, most(root.scrollWidth, root.clientWidth)),
                         Math.min({wanted[1]}, most(root.scrollHeight, root.clientHeight)));
                return [scrollX, scrollY]; }})()""")
            shot = program.screenshot()
            seen = [(p[0] - round(scroll[0] * r), p[1] - round(scroll[1] * r)) for p in (edge, inside)]
            if not all(0 <= x < shot.width and 0 <= y < shot.height for x, y in seen):
                return f"the frame's {what} edge at {edge} lies outside the page scrolled to {scroll}"
            if shot.at(*seen[0]) != BLACK or shot.at(*seen[1]) != WHITE:
                return f"the frame's {what} edge at {edge} is {shot.at(*seen[0])}, inside it {shot.at(*seen[1])}"
    finally:
        program.page.evaluate("scrollTo(0, 0)")
    return ""


def graph_rows(program, shot):
    """The graph's device pixels in a screenshot of the page scrolled to its top-left corner."""
    gx, gy, gw, gh = graph_place(program)
    left, top, _, _ = program.page.evaluate(CANVAS_BOXES)[:4]
    r = program.ratio
    return shot.rows(round((left + gx) * r), round((top + gy) * r), round(gw * r), round(gh * r))


def fitted_page(browser, server, work, width, height, ratio):
    return ProgramPage(browser, server.url, work, f"page {width}x{height} ratio {ratio:g}", (width, height, ratio))


def draw_curves(program, curves):
    previous = graph_rows(program, program.screenshot())
    for mass, constant, stretch in curves:
        for edit, text in (("edBlocMass", mass), ("edSpringConstant", constant), ("edSpringStretch0", stretch)):
            program.enter(edit, text)
        program.press("btDraw")
        last = [None]

        def settled():
            rows = graph_rows(program, program.screenshot())
            done = rows != previous and rows == last[0]
            last[0] = rows
            return rows if done else None

        previous = poll("Draw to change the graph", settled)
    return previous


def check_pages(checks, server, work):
    """The window fitted to each page, whole, clickable and sharp; then a resize and a zoom while curves are
    drawn."""
    browser = Browser()
    try:
        for width, height, ratio in PAGES:
            name = f"page {width} × {height} at ratio {ratio:g}"
            program = fitted_page(browser, server, work, width, height, ratio)

            check = picture_check(checks, program, name)

            density = program.density
            log(f"{name}: laid out at {density} dpi of the page")
            check(density >= SMALLEST_DENSITY, f"the window is laid out at no less than {SMALLEST_DENSITY} dpi",
                  f"it is laid out at {density}")
            problem = whole_window_problem(program)
            check(not problem, "the whole window lies in the page's scroll area and every control can be clicked",
                  problem)
            problem = sharpness_problem(program)
            check(not problem, "the canvas's pixels are the device's", problem)
            problem = frame_problem(program)
            check(not problem, "the graph's frame is sharp", problem)
            problem = fit_problem(program)
            check(not problem, "the window is laid out at the largest density at which it fits the page", problem)
            if (width, height) == (1366, 657):
                check(density < 96, "the window is laid out at less than 96 dpi", f"it is laid out at {density}")
            program.page.close()

        # A resize and a zoom while curves are drawn.
        curves = CURVES[:2]
        program = fitted_page(browser, server, work, 1366, 657, 1)
        name = "resize and zoom"

        check = picture_check(checks, program, name)

        draw_curves(program, curves)
        set_metrics(program.page, 800, 600, 1)
        poll("the page to take its new size", lambda: program.page.evaluate(PAGE_EXTENT)[2:] == [800, 600]
             or program.page.evaluate("innerWidth") == 800)
        problem = whole_window_problem(program)
        check(not problem, "after the page is made 800 × 600 the whole window lies in its scroll area", problem)
        set_metrics(program.page, 1366, 657, 2)
        program.ratio = 2
        poll("the canvas to take the device pixels of ratio 2",
             lambda: (lambda b: b[4] == round(b[2] * 2))(program.page.evaluate(CANVAS_BOXES)))
        problem = whole_window_problem(program)
        check(not problem, "after a zoom to ratio 2 the whole window lies in the page's scroll area", problem)
        problem = sharpness_problem(program)
        check(not problem, "after a zoom to ratio 2 the canvas's pixels are the device's", problem)
        zoomed_density, _ = layout_density(program)
        check(zoomed_density == program.density, "the zoom keeps the layout's density in the page's pixels",
              f"it was {program.density} dpi, now {zoomed_density}")
        last = [None]

        def settled():
            rows = graph_rows(program, program.screenshot())
            done = rows == last[0]
            last[0] = rows
            return rows if done else None

        zoomed = poll("the zoomed graph to settle", settled)
        program.page.close()
        fresh = fitted_page(browser, server, work, 1366, 657, 2)
        check(fresh.density == program.density, "a fresh start at ratio 2 has the zoomed page's density",
              f"it has {fresh.density}, the zoomed page {program.density}")
        reference = draw_curves(fresh, curves)
        problem = differences(zoomed, reference)
        check(not problem, "after the zoom the graph is pixel for pixel a fresh start's with the same curves",
              problem)
        fresh.page.close()
    finally:
        browser.stop()


def check_screen(checks, browser, server, work, ratio, language, reference, version):
    name = f"ratio {ratio:g} {language}"
    program = ProgramPage(browser, server.url, work, name)

    check = picture_check(checks, program, name)

    # The window at the stored layout, scaled to 96 × the ratio dpi, in device pixels.
    dpi = 96 * ratio
    check(program.dpi == dpi, f"the page has the device pixel ratio {ratio:g}", f"it has {program.ratio}")
    x, y, width, height = program.canvas
    client_height = y + height - program.client[1]
    # Qt lays widgets out in whole pixels of the page, which the browser
    # draws at the ratio: at a ratio above 1 a measure may be off by less
    # than one page pixel.
    expected = (scaled(CLIENT_SIZE[0], dpi), scaled(CLIENT_SIZE[1], dpi))
    check(abs(width - expected[0]) < ratio and abs(client_height - expected[1]) < ratio,
          f"the window's client area is {expected[0]} × {expected[1]} device pixels, to less than a page pixel",
          f"it is {width} × {client_height}, below a menu bar of {program.client[1] - y}")
    log(f"{name}: client area {width} × {client_height} device pixels, the layout at {dpi:g} dpi "
        f"{expected[0]} × {expected[1]}")
    # A screen reader on a touch screen finds a control where it is shown.
    for control in ("edBlocMass", "edPeriod", "btDraw"):
        problem = program.placement_problem(control)
        check(not problem, f"the screen reader's element of {control} lies over it", problem)

    # The empty graph, then three curves, each pixel for pixel the desktop program's.
    shot = program.screenshot()
    empty = program.picture_rows(shot)
    problem = differences(empty, reference[0])
    check(not problem, "the empty graph is the desktop program's at the same density", problem)
    sign = sign_of(language)
    previous = empty
    for i, (mass, constant, stretch) in enumerate(CURVES):
        for edit, text in (("edBlocMass", mass), ("edSpringConstant", constant), ("edSpringStretch0", stretch)):
            program.enter(edit, text.replace(".", sign))
        program.press("btDraw")
        previous = program.new_picture(f"Draw {i + 1} to change the graph", previous)
    colours = program.screenshot().colours(previous) - {WHITE, BLACK}
    check(len(colours) == 3 and colours >= {BLUE, RED}, "the graph shows three curves in their colours",
          f"it shows {sorted(colours)}")
    problem = differences(previous, reference[-1])
    check(not problem, "three curves are pixel for pixel the desktop program's", problem)

    program.press("btClear")
    cleared = program.new_picture("Clear to change the graph", previous)
    check(cleared == empty, "Clear gives back the empty graph", differences(cleared, empty))

    # Calculate's results, read by the screen reader.
    for inputs, results in CALCULATIONS[language]:
        for edit, text in inputs:
            program.enter(edit, text)
        program.press("btCalc")
        for edit, text in results:
            read = program.text_of(edit, text)
            check(read == text, f"Calculate of {', '.join(t for _, t in inputs)} shows {text} in {edit}",
                  f"it reads {read!r}")

    # The boxes: OK is the default; Enter and Escape close them and the program goes on.
    for mass, text, key in BOXES:
        program.enter("edBlocMass", mass)
        program.press("btCalc")
        texts = program.box()
        check(any(text == t or text in t for t in texts), f"mass {mass!r}: the box says {text!r}",
              f"it says {texts}")
        program.page.key(key)
        program.no_box()
        check(not program.ended(), f"mass {mass!r}: {key} closes the box and the program goes on")
    # It still calculates.
    inputs, results = CALCULATIONS[language][0]
    program.enter("edBlocMass", inputs[0][1])
    program.press("btCalc")
    read = program.text_of(results[0][0], results[0][1])
    check(read == results[0][1], "after the boxes Calculate still works", f"it reads {read!r}")

    # About: its four lines.
    program.choose_menu(1, 2)
    texts = program.box()
    about = next((t for t in texts if t.startswith("Physics of springs")), "")
    lines = about.split("\n")
    expected = ["Physics of springs:",
                "Damped motion of a vertical spring (Simple calculation of the spring stretch vs. time).", ""]
    check(len(lines) == 4 and lines[:3] == expected and lines[3].startswith(f"Version {version},")
          and len(lines[3]) > len(f"Version {version},") + 1, "About shows its four lines", f"it shows {texts}")
    program.page.key("Enter")
    program.no_box()

    # Help: the document beside the page, in a new tab.
    document = server.url + "Quivella.pdf"
    browser.watch_targets()
    program.choose_menu(1, 1)
    try:
        browser.take_event("Target.targetInfoChanged", lambda p: p["targetInfo"]["url"] == document,
                           what=f"a tab with {document}", timeout=10)
        opened = True
    except Failure:
        opened = any(t["url"] == document for t in browser.call("Target.getTargets")["targetInfos"])
    check(opened, f"Help opens {document} in a new tab")
    check(not program.ended(), "the program runs on after Help")

    # Exit: the page says that the program ended, and starts it again.
    program.choose_menu(0, 1)
    try:
        program.page.wait_for("the page to say that Quivella ended",
                              "document.getElementById('ended')?.hidden === false", timeout=10)
        check("Quivella has ended" in program.page.evaluate("document.getElementById('ended').textContent"),
              "File > Exit shows the page that says Quivella has ended")
    except Failure as error:
        check(False, "File > Exit shows the page that says Quivella has ended", str(error))
        return
    left, top, width, height = program.page.evaluate(
        "(() => { const r = document.getElementById('restart').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height]; })()")
    program.page.click(left + width / 2, top + height / 2)
    program.wait_until_shown()
    check(not program.ended(), "the page's button starts Quivella again")


# The page's own messages when the program cannot load: what is changed in a copy of the download,
# a script run in the page before its own, whether the copy is served (or opened from disk), and the
# start of what the page must say. A file that is missing, one that is no program, a browser without
# WebAssembly, and the page opened from disk rather than from a server.
LOADING_FAILURES = (
    ("no-wasm", {"quivella.wasm": None}, None, True,
     "Quivella could not be loaded: the file quivella.wasm is missing on the server (404"),
    ("no-js", {"quivella.js": None}, None, True,
     "Quivella could not be loaded: the file quivella.js is missing on the server."),
    ("no-program", {"quivella.wasm": b"<html>Not here</html>"}, None, True,
     "Quivella could not be started: "),
    ("no-webassembly", {}, "delete window.WebAssembly;", True,
     "Quivella needs WebAssembly, which this browser does not have or has turned off."),
    ("from-disk", {}, None, False,
     "Quivella cannot run from a file opened on disk"),
)


def loading_copy(folder, work, name, changes):
    """A copy of the download in the work folder, its files linked, with changes: a name to None
    leaves the file out, to bytes gives it those."""
    copy = os.path.join(work, f"loading-{name}")
    os.makedirs(copy, exist_ok=True)
    for entry in os.listdir(folder):
        target = os.path.join(copy, entry)
        if os.path.lexists(target):
            os.remove(target)
        if entry in changes:
            if changes[entry] is not None:
                with open(target, "wb") as file:
                    file.write(changes[entry])
        else:
            os.symlink(os.path.abspath(os.path.join(folder, entry)), target)
    return copy


def check_loading(checks, browser, folder, work):
    for name, changes, script, served, expected in LOADING_FAILURES:
        copy = loading_copy(folder, work, name, changes)
        server = Server(copy) if served else None
        try:
            page = browser.new_page()
            if script:
                page.call("Page.addScriptToEvaluateOnNewDocument", source=script)
            page.open(server.url if server else "file://" + os.path.join(os.path.abspath(copy), "index.html"))
            try:
                page.wait_for(f"the page's message ({name})", "document.getElementById('failure')?.hidden === false",
                              timeout=20)
                text = page.evaluate("document.getElementById('failure-text').textContent")
            except Failure as error:
                text = f"no message: {error}"
            checks.check(text.startswith(expected), f"loading ({name}): the page says {expected!r}",
                         f"it says {text!r}")
            page.close()
        finally:
            if server:
                server.stop()


def picture_check(checks, program, name):
    """checks.check for the case called name, keeping the page's picture when a check fails; the check
    returns whether it held."""

    def check(ok, what, problem=""):
        if not checks.check(ok, f"{name}: {what}", problem):
            program.keep_picture(what)
        return ok

    return check


class Run:
    """What one run of a browser test started: the web server, the browsers; stopped at the end."""

    def __init__(self):
        self.server = None
        self.browser = None

    def report_failure(self, picture=None):
        if self.browser is not None:
            log("chromium said:\n" + self.browser.output()[-3000:])

    def stop(self):
        if self.browser is not None:
            self.browser.stop()
            self.browser = None
        if self.server is not None:
            self.server.stop()
            self.server = None


def run(state, checks, folder, native, work, version):
    references = desktop_graphs(native, work, [96 * ratio for ratio, _ in SCREENS])
    for dpi, pictures in references.items():
        colours = set()
        for row in pictures[-1]:
            colours.update(zip(row[0::3], row[1::3], row[2::3]))
        if not {BLUE, RED} <= colours:
            raise Failure(f"the desktop program drew no curves at {dpi} dpi: {sorted(colours)}")
    state.browser = Browser()
    check_loading(checks, state.browser, folder, work)
    state.browser.stop()
    state.browser = None
    state.server = Server(folder)
    log(f"serving {folder} at {state.server.url}")
    check_pages(checks, state.server, work)
    for ratio, language in SCREENS:
        state.browser = Browser(ratio=ratio, language=language)
        if ratio == SCREENS[0][0]:
            log(f"headless {state.browser.version}")
        check_screen(checks, state.browser, state.server, work, ratio, language, references[96 * ratio], version)
        state.browser.stop()
        state.browser = None


def drive(script, needed, work, run_checks):
    """What every browser driver does around its checks: stops, naming the
    file, when a build it needs (each a path and what it is) is missing;
    clears the pictures an earlier run left in @p work; then runs the checks
    (called with the run's state and its checks) and reports them."""
    for path, what in needed:
        if not os.path.exists(path):
            print(f"{script}: no {what} at {path}; build it first (make web)", file=sys.stderr)
            return 1
    os.makedirs(work, exist_ok=True)
    for old in os.listdir(work):
        if old.endswith(".png"):
            os.remove(os.path.join(work, old))
    state = Run()
    start = time.monotonic()
    code = run_test(state, lambda checks: run_checks(state, checks))
    log(f"took {time.monotonic() - start:.1f} s")
    return code


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    folder, native, work, version = sys.argv[1:]
    return drive("drive_page.py", ((folder, "download folder"), (native, "desktop program")), work,
                 lambda state, checks: run(state, checks, folder, native, work, version))


if __name__ == "__main__":
    sys.exit(main())
