#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real program on a private X server, as a person at the screen would.

Starts Xvfb on a free display, starts quivella at 120 dpi, clicks into the
edits, types, presses the buttons and the menu with xdotool, and checks the
graph's pixels in screenshots of the whole screen (xwd) against the curves the
spring model gives. Without a window manager the window sits exactly where
its layout puts it, so every control is found at its place.

Usage: drive_window.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server can be started).
With QUIVELLA_SAVE_SCREENSHOT=<file.png> the window after two curves is
saved there, cropped to the window.
"""

import ctypes
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The stored layout, in client coordinates at the design density.
from stored_layout import BUTTONS, CLIENT_SIZE, EDITS, IMAGE_POS, IMAGE_SIZE, WINDOW_POS  # noqa: F401

TITLE = "Physics of springs"

RESULTS = ("edPeriod", "edTimeConstant", "edSpringStretch")

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BLUE = (0, 0, 255)
RED = (255, 0, 0)

TIMEOUT = 15.0  # seconds for any one thing the program has to do


class Failure(Exception):
    pass


def log(message):
    print(message, flush=True)


def poll(what, condition, timeout=TIMEOUT, interval=0.05):
    """Returns the first true value of condition(), or fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


# --- the spring model, as the program computes it -------------------------

def model_samples(m, k, x0, t0, t1):
    """The 1000 (time, stretch) samples of the Draw command."""
    tau = (math.sqrt(m / k) * -62.83185307179586) / -0.994252273343867
    step = (t1 - t0) / 1000
    samples = []
    t = t0
    for _ in range(1000):
        x = math.sin(math.sqrt(k / m) * t) * (math.exp((-t) / tau) * x0)
        samples.append((t, x))
        t = t + step
        if t >= t1:
            break
    return samples


def curve_pixels(samples, t0, t1, stretch_max):
    """The picture coordinates of each sample at the stored image size."""
    w, h = IMAGE_SIZE
    zero_row = (h - 40) // 2
    points = []
    for t, x in samples:
        px = round(float(w - 80) * ((t - t0) / (t1 - t0)) + 70.0)  # round() ties to even
        py = zero_row - round(float(h - 80) * (x / (2.0 * stretch_max)))
        points.append((px, py))
    return points


# --- screenshots ------------------------------------------------------------

class Screenshot:
    """The whole screen as xwd writes it: a 32-bit TrueColor ZPixmap."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, _, pixmap_format, _, self.width, self.height = fields[:6]
        byte_order, bits_per_pixel, self.bytes_per_line = fields[7], fields[11], fields[12]
        self.masks = fields[14:17]
        ncolors = fields[19]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise Failure(f"unexpected xwd format {pixmap_format}, {bits_per_pixel} bits per pixel")
        self.bytes_per_pixel = bits_per_pixel // 8
        self.order = "little" if byte_order == 0 else "big"
        self.shifts = [(mask & -mask).bit_length() - 1 for mask in self.masks]
        self.pixels = data[header_size + 12 * ncolors:]
        self.origin = (0, 0)

    def at(self, x, y):
        """RGB of the screen pixel (x, y)."""
        offset = y * self.bytes_per_line + self.bytes_per_pixel * x
        return self.rgb(self.pixels[offset:offset + self.bytes_per_pixel])

    def rgb(self, pixel):
        value = int.from_bytes(pixel, self.order)
        return tuple((value & mask) >> shift for mask, shift in zip(self.masks, self.shifts))

    def rows(self, left, top, width, height):
        """The raw bytes of a rectangle, row by row, for exact comparisons."""
        n = self.bytes_per_pixel
        return [bytes(self.pixels[(top + r) * self.bytes_per_line + n * left:
                                  (top + r) * self.bytes_per_line + n * (left + width)])
                for r in range(height)]

    def colours(self, rows):
        """The set of RGB colours in rows of raw pixels."""
        n = self.bytes_per_pixel
        pixels = set()
        for row in rows:
            pixels.update(zip(*(row[i::n] for i in range(n))))
        return {self.rgb(bytes(pixel)) for pixel in pixels}

    def save_png(self, path, left, top, width, height):
        raw = bytearray()
        for y in range(top, top + height):
            raw.append(0)
            for x in range(left, left + width):
                raw.extend(self.at(x, y))

        def chunk(kind, payload):
            return (struct.pack(">I", len(payload)) + kind + payload
                    + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


def die_with_parent():
    """In a child before exec: the kernel kills it when this script dies, even by SIGKILL."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


# --- the session: X server, program, input ----------------------------------

class Session:
    screen_size = "1600x1000x24"

    def __init__(self, program):
        self.program = os.path.abspath(program)
        self.temp = tempfile.mkdtemp(prefix="quivella-e2e-")
        self.xvfb = None
        self.app = None
        self.display = None
        self.client = None  # screen position of the client area's top-left pixel
        self.window = None

    # X server

    def start_xvfb(self):
        if shutil.which("Xvfb") is None:
            return "Xvfb is not installed"
        read_end, write_end = os.pipe()
        xvfb_log = open(os.path.join(self.temp, "xvfb.log"), "wb")
        try:
            # -displayfd: the server takes the first free display number and
            # writes it to the pipe once it accepts clients.
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen_size,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=xvfb_log, stderr=xvfb_log,
                preexec_fn=die_with_parent)
        except OSError as error:
            return f"Xvfb could not be started: {error}"
        finally:
            os.close(write_end)
            xvfb_log.close()
        number = b""
        deadline = time.monotonic() + TIMEOUT
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([pipe], [], [], remaining)[0]:
                    return "Xvfb did not report a display within %g s" % TIMEOUT
                byte = pipe.read(1)
                if not byte:
                    with open(os.path.join(self.temp, "xvfb.log"), errors="replace") as f:
                        return "Xvfb exited at start:\n" + f.read()
                number += byte
        self.display = ":" + number.decode().strip()
        return None

    def start_display(self, tools):
        """Starts the X server and checks that the X clients a test uses are there."""
        problem = self.start_xvfb()
        if problem:
            raise Failure(f"no X server for the end-to-end test ({problem}); scripts/install-deps installs Xvfb")
        for tool in tools:
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (scripts/install-deps installs it)")

    def find_main_window(self):
        """Waits for the main window, checks it sits where its layout puts it and returns (id, width, height)."""
        main = self.wait_for_window(f"^{TITLE}$")
        x, y, width, height = self.geometry(main)
        log(f"window {main} at ({x}, {y}), {width} × {height}")
        if (x, y) != WINDOW_POS or width != CLIENT_SIZE[0] or height <= CLIENT_SIZE[1]:
            raise Failure(f"window at ({x}, {y}) size {width} × {height}, expected at {WINDOW_POS}, "
                          f"{CLIENT_SIZE[0]} wide and a client area {CLIENT_SIZE[1]} high under the menu bar")
        self.window = (x, y)
        self.client = (x, y + height - CLIENT_SIZE[1])  # the menu bar takes the rest
        return main, width, height

    def x(self, *args, timeout=TIMEOUT, check=True):
        """Runs an X client (xdotool, xwd) on our display and returns its output."""
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        result = subprocess.run(list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
        return result

    # the program

    def start_program(self, locale="C.UTF-8"):
        runtime = os.path.join(self.temp, "runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        env = {key: value for key, value in os.environ.items()
               if key not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS")}
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", QT_FONT_DPI="120", XDG_RUNTIME_DIR=runtime,
                   LC_ALL=locale, LANG=locale)
        # For a build with sanitizers: what libraries keep to the end is theirs.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                     f"suppressions={suppressions}", "print_suppressions=0"]))
        self.app_log = open(os.path.join(self.temp, "quivella.log"), "wb")
        # Started from its own folder, where the help document lies, as `make run` does.
        self.app = subprocess.Popen([self.program], cwd=os.path.dirname(self.program), env=env,
                                    stdin=subprocess.DEVNULL, stdout=self.app_log, stderr=subprocess.STDOUT,
                                    preexec_fn=die_with_parent)

    def program_output(self):
        self.app_log.flush()
        with open(os.path.join(self.temp, "quivella.log"), errors="replace") as f:
            return f.read()

    def visible_windows(self, name):
        result = self.x("xdotool", "search", "--onlyvisible", "--name", name, check=False)
        return [int(w) for w in result.stdout.split()]

    def program_windows(self):
        result = self.x("xdotool", "search", "--onlyvisible", "--class", "quivella", check=False)
        return [int(w) for w in result.stdout.split()]

    def wait_for_window(self, name):
        try:
            return poll(f'the window "{name}"', lambda: self.check_running() or self.visible_windows(name))[0]
        except Failure as error:
            names = [self.x("xdotool", "getwindowname", str(w), check=False).stdout.decode().strip()
                     for w in self.program_windows()]
            raise Failure(f"{error}; the program shows {names}") from None

    def wait_for_window_gone(self, window):
        poll(f"window {window} to close", lambda: window not in self.program_windows())

    def geometry(self, window):
        out = self.x("xdotool", "getwindowgeometry", "--shell", str(window)).stdout.decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def check_running(self):
        if self.app.poll() is not None:
            raise Failure(f"quivella ended unexpectedly with {self.app.returncode}:\n{self.program_output()}")
        return None

    # input

    def click(self, x, y):
        """Clicks the left button at screen position (x, y)."""
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def click_control(self, rect):
        left, top, width, height = rect
        self.click(self.client[0] + left + width // 2, self.client[1] + top + height // 2)

    def key(self, *keys):
        self.x("xdotool", "key", "--clearmodifiers", *keys)

    def enter(self, edit, text):
        """Replaces the text of an edit as a person does: click, select all, type."""
        self.click_control(EDITS[edit])
        self.key("ctrl+a")
        if text:
            self.x("xdotool", "type", "--delay", "5", text)
        else:
            self.key("BackSpace")

    def clipboard(self):
        result = self.x("xclip", "-o", "-selection", "clipboard", check=False)
        return result.stdout.decode(errors="replace") if result.returncode == 0 else None

    def read_text(self, edit, expected):
        """Copies an edit's text through the clipboard, as a person would, and compares it."""
        self.click_control(EDITS[edit])
        self.key("ctrl+a")
        self.key("ctrl+c")
        seen = []

        def copied():
            seen.append(self.clipboard())
            return seen[-1] == expected

        try:
            poll(f"{edit} to read {expected!r}", copied)
        except Failure:
            raise Failure(f"{edit} reads {seen[-1]!r}, expected {expected!r}")

    def press(self, button):
        self.click_control(BUTTONS[button])

    def close_box(self, title):
        """Waits for the modal box with this title, closes it with Return and waits until it is gone."""
        box = self.wait_for_window(title)
        # The box takes the keyboard focus when it opens; Return presses its OK button.
        poll(f'the focus in "{title}"',
             lambda: self.x("xdotool", "getwindowfocus", check=False).stdout.strip() == str(box).encode())
        self.key("Return")
        self.wait_for_window_gone(box)
        log(f'  box "{title.strip("^$")}" appeared and was closed')

    def choose_menu(self, menu_left, menu_width, item, item_count):
        """Opens a menu of the menu bar by a click and clicks one of its items."""
        before = set(self.program_windows())
        self.click(self.window[0] + menu_left + menu_width // 2, self.window[1] + (self.client[1] - self.window[1]) // 2)

        def popup():
            new = [w for w in self.program_windows() if w not in before]
            return new[0] if new else None

        menu = poll("the menu to open", popup)
        x, y, width, height = self.geometry(menu)
        # Mapped is not yet painted: wait until the items are drawn. The menu
        # may have a visual of its own that a picture of the root leaves black.
        poll("the menu to be drawn",
             lambda: Screenshot(self.x("xwd", "-id", str(menu), "-silent").stdout).at(width // 2, height // 2)
             != BLACK)
        # Items share the popup's height evenly but for a few pixels of frame.
        self.click(x + width // 2, y + (2 * item + 1) * height // (2 * item_count))

    # screenshots

    def screenshot(self):
        return Screenshot(self.x("xwd", "-root", "-silent").stdout)

    def picture_pixel(self, shot, x, y):
        """RGB of pixel (x, y) of the graph's picture."""
        return shot.at(self.client[0] + IMAGE_POS[0] + x, self.client[1] + IMAGE_POS[1] + y)

    def picture_rows(self, shot):
        return shot.rows(self.client[0] + IMAGE_POS[0], self.client[1] + IMAGE_POS[1], *IMAGE_SIZE)

    def shows_text(self, shot, edit):
        """Whether an edit shows any text: dark pixels inside its frame."""
        left, top, width, height = EDITS[edit]
        dark = 0
        for y in range(top + 6, top + height - 6):
            for x in range(left + 4, left + width - 4):
                r, g, b = shot.at(self.client[0] + x, self.client[1] + y)
                dark += r + g + b < 300
        return dark > 5

    def stop(self):
        for process in (self.app, self.xvfb):
            if process is not None and process.poll() is None:
                process.kill()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
        shutil.rmtree(self.temp, ignore_errors=True)


# --- checks -----------------------------------------------------------------

def near(session, shot, x, y, colour):
    """Whether the 3 × 3 neighbourhood of picture pixel (x, y) holds colour (the pen is 2 pixels wide)."""
    return any(session.picture_pixel(shot, x + dx, y + dy) == colour for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def check_empty_graph(session, shot):
    """The empty graph: frame, axes and ticks in black on white, nothing else."""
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
    if errors:
        raise Failure("empty graph wrong:\n  " + "\n  ".join(errors[:20]))


def check_curves(session, shot, curves):
    """Curves, given as (name, colour, picture points), at the pixels the model gives; frame, axes and the
    white field around them intact."""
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
    if errors:
        raise Failure(f"graph with {len(curves)} curve(s) wrong:\n  " + "\n  ".join(errors[:20]))


def wait_for_new_picture(session, what, previous):
    """The screenshot once the graph differs from previous rows and has settled (two screenshots agree)."""
    last = [None]

    def settled(shot):
        rows = session.picture_rows(shot)
        done = rows != previous and rows == last[0]
        last[0] = rows
        return done

    return poll_shot(session, what, settled)


def picture_colours(session, shot):
    """The set of colours in the graph's picture."""
    return shot.colours(session.picture_rows(shot))


def topmost_row(session, shot, colour):
    """The first row of the picture that holds colour, or None."""
    for y, row in enumerate(session.picture_rows(shot)):
        if colour in shot.colours([row]):
            return y
    return None


def poll_shot(session, what, predicate):
    """Takes screenshots until predicate(shot) holds and returns that screenshot."""
    def attempt():
        shot = session.screenshot()
        return shot if predicate(shot) else None
    return poll(what, attempt)


def run(session):
    session.start_display(("xdotool", "xwd", "xclip"))
    log(f"Xvfb on display {session.display}")

    session.start_program()
    _, width, height = session.find_main_window()
    log(f"menu bar {height - CLIENT_SIZE[1]} pixels high")

    # The first frame: the empty graph.
    empty = poll_shot(session, "the empty graph to be shown",
                      lambda s: session.picture_pixel(s, 0, 0) == BLACK
                      and session.picture_pixel(s, IMAGE_SIZE[0] - 1, IMAGE_SIZE[1] - 1) == BLACK)
    check_empty_graph(session, empty)
    empty_rows = session.picture_rows(empty)
    log("empty graph: frame, axes and ticks as drawn at start")

    # Calculate fills the three results; editing an input empties them.
    session.enter("edBlocMass", "1")
    session.enter("edSpringConstant", "1")
    session.enter("edSpringStretch0", "0.1")
    session.enter("edCalcTime", "1")
    session.press("btCalc")
    poll_shot(session, "Calculate to show period, time constant and stretch",
              lambda s: all(session.shows_text(s, r) for r in RESULTS))
    for edit, text in zip(RESULTS, ("6,283", "63,195", "0,083")):
        session.read_text(edit, text.replace(",", "."))
    log("Calculate showed the three results")

    # Two curves: blue for 0.1 m, then red for 0.05 m at the blue curve's scale.
    m, k = 1.0, 1.0
    first = model_samples(m, k, 0.1, 0.0, 10.0)
    stretch_max = max(abs(s) for _, s in first)
    blue = curve_pixels(first, 0.0, 10.0, stretch_max)
    red = curve_pixels(model_samples(m, k, 0.05, 0.0, 10.0), 0.0, 10.0, stretch_max)

    session.press("btDraw")
    one = wait_for_new_picture(session, "Draw to change the graph", empty_rows)
    check_curves(session, one, [("blue", BLUE, blue)])
    log("one curve: blue at the model's pixels, frame and axes intact")
    session.enter("edSpringStretch0", "0.05")
    poll_shot(session, "the results to be emptied after editing the initial stretch",
              lambda s: not any(session.shows_text(s, r) for r in RESULTS))
    log("editing the initial stretch emptied the results")
    session.press("btDraw")
    two = wait_for_new_picture(session, "the second Draw to change the graph", session.picture_rows(one))
    check_curves(session, two, [("blue", BLUE, blue), ("red", RED, red)])
    if not (session.shows_text(two, "edPeriod") and session.shows_text(two, "edTimeConstant")):
        raise Failure("Draw did not show period and time constant")
    if session.shows_text(two, "edSpringStretch"):
        raise Failure("Draw wrote the spring stretch result")
    log("two curves: blue and red at the model's pixels, frame and axes intact")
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
    if picture_colours(session, cleared) & {BLUE, RED}:
        raise Failure("curve colours left after Clear")
    log("Clear gave back the empty graph")

    # A missing mass is refused with a message.
    session.enter("edBlocMass", "")
    session.press("btCalc")
    session.close_box("^Invalid parameters$")

    # Help > About shows its box.
    session.choose_menu(menu_left=48, menu_width=40, item=1, item_count=2)
    session.close_box('^About "Quivella"$')

    # File > Exit ends the program with exit code 0.
    session.choose_menu(menu_left=4, menu_width=40, item=0, item_count=1)
    try:
        code = session.app.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("quivella did not end after File > Exit")
    if code != 0:
        raise Failure(f"quivella ended with exit code {code}:\n{session.program_output()}")
    log("File > Exit ended the program with exit code 0")

    check_french_calculation(session)
    return 0


def check_french_calculation(session):
    """One Calculate under French regional settings: commas in, commas out, digits intact."""
    session.start_program("fr_FR.UTF-8")
    window = session.wait_for_window(f"^{TITLE}$")
    for edit, text in (("edBlocMass", "1,5"), ("edSpringConstant", "1"), ("edSpringStretch0", "0,1"),
                       ("edCalcTime", "1")):
        session.enter(edit, text)
    session.press("btCalc")
    for edit, text in zip(RESULTS, ("7,695", "77,398", "0,072")):
        session.read_text(edit, text)
    log("Calculate under fr_FR.UTF-8 read and wrote numbers with a comma")
    session.app.terminate()
    session.app.wait(timeout=TIMEOUT)
    session.wait_for_window_gone(window)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    session = Session(sys.argv[1])

    # CTest ends a test that runs too long with SIGTERM; the servers go with it.
    def terminate(signum, frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, terminate)
    signal.signal(signal.SIGINT, terminate)
    try:
        code = run(session)
        if code == 0:
            log("PASS")
        return code
    except (Failure, subprocess.TimeoutExpired) as error:
        log(f"FAIL: {error}")
        if session.app is not None:
            output = session.program_output()
            if output:
                log("quivella said:\n" + output)
        if session.display and session.xvfb is not None and session.xvfb.poll() is None:
            try:
                path = os.path.abspath("e2e-failure.png")
                session.screenshot().save_png(path, 0, 0, 1600, 1000)
                log(f"screen at the failure: {path}")
            except Exception as shot_error:  # the report matters more than the picture
                log(f"(no screenshot of the failure: {shot_error})")
        return 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
