#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Copies the graph and its numbers out of the real program on a private X server.

Starts Xvfb and quivella as the window test does, then goes through the
graph's context menu as a person would: a right-click on the graph, the menu
key, Shift+F10, and the shortcuts Ctrl+Shift+C and Ctrl+Shift+D with the
focus in an edit. What reaches the X clipboard is read back with xclip: the
image as PNG and as BMP, compared pixel for pixel with the screen, and the
text, whose numbers must be the samples the spring model gives.

Usage: copy_graph.py <path of quivella>
Exit code 0: passed, 1: failed (also when no X server can be started).
"""

import math
import os
import signal
import struct
import subprocess
import sys
import zlib

import drive_window as e2e
from drive_window import Failure, log, poll

HEADING = ("Colour", "Mass of the bloc (kg)", "Spring constant (N/m)", "Initial spring stretch (m)",
           "Graph start time (s)", "Graph end time (s)", "Time (s)")
SAMPLES = 1000


# --- images -------------------------------------------------------------------

def decode_png(data):
    """(width, height, RGB bytes row by row) of an 8-bit RGB or RGBA PNG that is not interlaced."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"not a PNG: {data[:16]!r}")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", payload)
        elif kind == b"IDAT":
            idat += payload
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}: not read here")
    n = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * n
    previous = bytearray(stride)
    out = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - n] if i >= n else 0
            up = previous[i]
            corner = previous[i - n] if i >= n else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = line
        if n == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            line = rgb
        out += line
    return width, height, bytes(out)


def decode_bmp(data):
    """(width, height, RGB bytes row by row, top row first) of an uncompressed 24- or 32-bit BMP or DIB."""
    if data[:2] == b"BM":
        data = data[14:]
    header_size, width, height, _, bits, compression = struct.unpack("<IiiHHI", data[:20])
    if bits not in (24, 32) or compression not in (0, 3):
        raise Failure(f"bitmap of {bits} bits, compression {compression}: not read here")
    offset = header_size + (12 if compression == 3 and header_size == 40 else 0)
    n = bits // 8
    stride = (width * n + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        line = data[offset + y * stride:offset + y * stride + width * n]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::n], line[1::n], line[0::n]
        rows.append(bytes(rgb))
    if height > 0:
        rows.reverse()  # stored bottom-up
    return width, abs(height), b"".join(rows)


def screen_rgb(shot, left, top, width, height):
    """The RGB bytes of a rectangle of a screenshot, row by row."""
    out = bytearray()
    for y in range(top, top + height):
        for x in range(left, left + width):
            out += bytes(shot.at(x, y))
    return bytes(out)


# --- the clipboard ------------------------------------------------------------

def targets(session):
    result = session.x("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS", check=False)
    return result.stdout.decode(errors="replace").split() if result.returncode == 0 else []


def clipboard_bytes(session, target):
    return session.x("xclip", "-o", "-selection", "clipboard", "-t", target).stdout


def check_image(session, shot, picture_origin, picture_size, kinds):
    """The clipboard's image in each of kinds ("image/png", "image/bmp") equals the picture on the screen."""
    expected = screen_rgb(shot, *picture_origin, *picture_size)
    offered = targets(session)
    for kind in kinds:
        if kind not in offered:
            raise Failure(f"the clipboard offers {offered}, not {kind}")
        data = clipboard_bytes(session, kind)
        width, height, pixels = (decode_png if kind == "image/png" else decode_bmp)(data)
        if (width, height) != tuple(picture_size):
            raise Failure(f"the {kind} on the clipboard is {width} × {height}, the picture {picture_size}")
        if pixels != expected:
            differing = sum(pixels[i:i + 3] != expected[i:i + 3] for i in range(0, len(expected), 3))
            raise Failure(f"the {kind} on the clipboard differs from the screen in {differing} pixels")


def wait_for_targets(session, what, condition):
    return poll(what, lambda: condition(targets(session)))


# --- the copied numbers ---------------------------------------------------------

def parse_table(text, decimal):
    """The curves of the copied text: [(heading values, [(time, stretch), ...]), ...]."""
    rows = text.replace("\r\n", "\n").split("\n")
    if rows[-1] != "":
        raise Failure("the copied text does not end with a line feed")
    rows = [row.split("\t") for row in rows[:-1]]
    if len(rows) != len(HEADING) + SAMPLES or len({len(row) for row in rows}) != 1 or len(rows[0]) % 2:
        raise Failure(f"the copied text has {len(rows)} rows of {sorted({len(row) for row in rows})} cells")

    def number(cell):
        if ("." if decimal == "," else ",") in cell:
            raise Failure(f"{cell!r} is not written with {decimal!r}")
        return float(cell.replace(decimal, "."))

    curves = []
    for c in range(0, len(rows[0]), 2):
        labels = [row[c] for row in rows[:len(HEADING)]]
        if tuple(labels) != HEADING or rows[len(HEADING) - 1][c + 1] != "Spring stretch (m)":
            raise Failure(f"curve {c // 2 + 1} has the heading {labels}")
        values = [rows[0][c + 1]] + [number(row[c + 1]) for row in rows[1:len(HEADING) - 1]]
        samples = [(number(row[c]), number(row[c + 1])) for row in rows[len(HEADING):]]
        curves.append((values, samples))
    return curves


def check_numbers(text, decimal, expected, stretch_ulps=0):
    """The copied curves are the expected (colour, m, k, x0, t0, t1), each with the model's samples.

    The times are sums, the same in every build. The stretches are the same
    doubles as the model's here, where the program and Python share the C
    library's sine and exponential; another C library may round those
    differently in the last bits, which stretch_ulps allows."""
    curves = parse_table(text, decimal)
    if len(curves) != len(expected):
        raise Failure(f"{len(curves)} curves copied, expected {len(expected)}")
    for (values, samples), (colour, m, k, x0, t0, t1) in zip(curves, expected):
        if values != [colour, m, k, x0, t0, t1]:
            raise Failure(f"a curve's heading says {values}, expected {[colour, m, k, x0, t0, t1]}")
        model = e2e.model_samples(m, k, x0, t0, t1)
        model += [(0.0, 0.0)] * (SAMPLES - len(model))  # samples the model did not reach hold 0
        wrong = [i for i, ((t, x), (model_t, model_x)) in enumerate(zip(samples, model))
                 if t != model_t or abs(x - model_x) > stretch_ulps * math.ulp(model_x)]
        if wrong:
            i = wrong[0]
            raise Failure(f"the {colour} curve's samples differ from the model's in {len(wrong)} rows, "
                          f"first in row {i}: {samples[i]} instead of {model[i]}")


# --- the program ---------------------------------------------------------------

def open_menu(session, how, *args):
    """Opens a popup by how(*args); returns (window, x, y, width, height) of the one popup that appeared."""
    before = set(session.program_windows())
    how(*args)

    def popups():
        new = [w for w in session.program_windows() if w not in before]
        return new or None

    menu = poll("the context menu to open", popups)
    if len(menu) != 1:
        raise Failure(f"{len(menu)} menus opened")
    menu = menu[0]
    x, y, width, height = session.geometry(menu)
    poll("the menu to be drawn",
         lambda: e2e.Screenshot(session.x("xwd", "-id", str(menu), "-silent").stdout).at(width // 2, height // 2)
         != e2e.BLACK)
    return menu, x, y, width, height


def right_click(session, x, y):
    session.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3")


class Copier(e2e.Session):
    """A session that can also put a text of its own on the clipboard."""

    def graph_origin(self):
        return (self.client[0] + e2e.IMAGE_POS[0], self.client[1] + e2e.IMAGE_POS[1])

    def set_clipboard_text(self, text):
        """Takes the clipboard with a text of the test's own; xclip serves it until another owner takes it."""
        server = subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-quiet"],
                                  env=dict(os.environ, DISPLAY=self.display), stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  preexec_fn=e2e.die_with_parent)
        server.stdin.write(text.encode())
        server.stdin.close()
        self.xclip_servers.append(server)
        poll("the test's text on the clipboard", lambda: self.clipboard() == text)

    def stop(self):
        for server in getattr(self, "xclip_servers", []):
            if server.poll() is None:
                server.kill()
                server.wait(timeout=5)
        super().stop()


def run(session):
    session.xclip_servers = []
    session.start_display(("xdotool", "xwd", "xclip"))
    log(f"Xvfb on display {session.display}")
    session.start_program()
    session.find_main_window()
    origin, size = session.graph_origin(), e2e.IMAGE_SIZE

    empty = e2e.poll_shot(session, "the empty graph to be shown",
                          lambda s: session.picture_pixel(s, 0, 0) == e2e.BLACK
                          and session.picture_pixel(s, size[0] - 1, size[1] - 1) == e2e.BLACK)
    empty_rows = session.picture_rows(empty)

    # A right-click on the graph opens its menu where the pointer is; its
    # first item copies the picture.
    click = (origin[0] + 300, origin[1] + 200)
    menu, x, y, width, height = open_menu(session, right_click, session, *click)
    if (x, y) != click:
        raise Failure(f"the menu opened at ({x}, {y}), not at the click {click}")
    session.click(x + width // 2, y + height // 4)
    session.wait_for_window_gone(menu)
    wait_for_targets(session, "an image on the clipboard", lambda t: "image/png" in t)
    check_image(session, empty, origin, size, ("image/png", "image/bmp"))
    log("right-click > Copy graph: the empty graph as PNG and BMP, pixel for pixel")

    # Two curves, and Ctrl+Shift+C with the focus in an edit.
    session.enter("edBlocMass", "1")
    session.enter("edSpringConstant", "1")
    session.enter("edSpringStretch0", "0.1")
    session.press("btDraw")
    one = e2e.wait_for_new_picture(session, "the first curve", empty_rows)
    session.enter("edSpringStretch0", "0.05")
    session.press("btDraw")
    two = e2e.wait_for_new_picture(session, "the second curve", session.picture_rows(one))
    session.set_clipboard_text("the test's own text")
    session.key("ctrl+shift+c")
    wait_for_targets(session, "the picture on the clipboard", lambda t: "image/png" in t)
    check_image(session, two, origin, size, ("image/png", "image/bmp"))
    log("Ctrl+Shift+C in an edit: the graph with two curves, pixel for pixel")

    # The menu key opens the menu at the graph's corner; Down, Down, Return
    # choose Copy data.
    menu, x, y, _, _ = open_menu(session, session.key, "Menu")
    if (x, y) != origin:
        raise Failure(f"the menu key opened the menu at ({x}, {y}), not at the graph's corner {origin}")
    for key in ("Down", "Down", "Return"):
        session.key(key)
    session.wait_for_window_gone(menu)
    text = poll("the numbers on the clipboard", lambda: (lambda t: t if t and t.startswith("Colour") else None)(
        session.clipboard()))
    expected = [("blue", 1.0, 1.0, 0.1, 0.0, 10.0), ("red", 1.0, 1.0, 0.05, 0.0, 10.0)]
    check_numbers(text, ".", expected)
    log("menu key > Copy data: both curves' heading and 1000 samples, the model's doubles")

    # Shift+F10 opens the same menu; Escape closes it and copies nothing.
    menu, x, y, _, _ = open_menu(session, session.key, "shift+F10")
    if (x, y) != origin:
        raise Failure(f"Shift+F10 opened the menu at ({x}, {y}), not at the graph's corner {origin}")
    session.key("Escape")
    session.wait_for_window_gone(menu)
    session.key("ctrl+shift+d")
    poll("Ctrl+Shift+D to copy the same numbers", lambda: session.clipboard() == text)
    log("Shift+F10 opened the menu, Escape closed it; Ctrl+Shift+D copied the numbers")

    # The edit's own Ctrl+C still copies its text.
    session.read_text("edSpringStretch0", "0.05")
    log("Ctrl+C in an edit copied the edit's text")

    # After Clear: the empty graph again, and Copy data does nothing.
    session.press("btClear")
    cleared = e2e.poll_shot(session, "the graph to be cleared", lambda s: session.picture_rows(s) == empty_rows)
    session.click_control(e2e.EDITS["edBlocMass"])
    session.set_clipboard_text("the test's own text")
    session.key("ctrl+shift+d")
    session.key("ctrl+shift+c")
    wait_for_targets(session, "the picture on the clipboard", lambda t: "image/png" in t)
    if "UTF8_STRING" in targets(session) or "text/plain" in targets(session):
        raise Failure(f"Copy data after Clear put text on the clipboard: {targets(session)}")
    check_image(session, cleared, origin, size, ("image/png",))
    log("after Clear: Ctrl+Shift+D copied nothing, Ctrl+Shift+C the empty graph")

    session.app.terminate()
    session.app.wait(timeout=e2e.TIMEOUT)
    return 0


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    session = Copier(sys.argv[1])

    def terminate(signum, frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, terminate)
    signal.signal(signal.SIGINT, terminate)
    try:
        code = run(session)
        log("PASS")
        return code
    except (Failure, subprocess.TimeoutExpired) as error:
        log(f"FAIL: {error}")
        if session.app is not None:
            log("quivella said:\n" + session.program_output())
        if session.display and session.xvfb is not None and session.xvfb.poll() is None:
            path = os.path.abspath("copy-graph-failure.png")
            session.screenshot().save_png(path, 0, 0, 1600, 1000)
            log(f"screen at the failure: {path}")
        return 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
