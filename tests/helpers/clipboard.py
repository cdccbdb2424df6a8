# SPDX-License-Identifier: GPL-3.0-or-later
"""The X clipboard in the end-to-end tests: what the program puts there (its
graph as an image, its curves' numbers as a table) read back with xclip and
compared with the screen and with the spring model, and the graph's context
menu that puts it there."""

import math
import os
import subprocess

from session import BLACK, TIMEOUT, Failure, Screenshot, Session, die_with_parent, poll
from spring_model import model_samples
from stored_layout import IMAGE_POS

HEADING = ("Colour", "Mass of the bloc (kg)", "Spring constant (N/m)", "Initial spring stretch (m)",
           "Graph start time (s)", "Graph end time (s)", "Time (s)")
SAMPLES = 1000


def picture_of(data, kind):
    """The picture in data, an image of kind ("image/png", "image/bmp"), as ImageMagick reads it."""
    result = subprocess.run(["convert", f"{kind.split('/')[1]}:-", "-depth", "8", "ppm:-"], input=data,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
    if result.returncode != 0:
        raise Failure(f"ImageMagick cannot read the {kind}: {result.stderr.decode(errors='replace')}")
    return Screenshot(result.stdout)


def rgb_of(shot, left, top, width, height):
    """The RGB bytes of a rectangle of a picture, row by row."""
    return b"".join(shot.rows(left, top, width, height))


def targets(session):
    result = session.x("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS", check=False)
    return result.stdout.decode(errors="replace").split() if result.returncode == 0 else []


def clipboard_bytes(session, target):
    return session.x("xclip", "-o", "-selection", "clipboard", "-t", target).stdout


def image_problems(session, shot, picture_origin, picture_size, kinds):
    """How the clipboard's image in each of kinds ("image/png", "image/bmp") differs from the picture on the
    screen; empty when it is the same."""
    expected = rgb_of(shot, *picture_origin, *picture_size)
    offered = targets(session)
    problems = []
    for kind in kinds:
        if kind not in offered:
            problems.append(f"the clipboard offers {offered}, not {kind}")
            continue
        copied = picture_of(clipboard_bytes(session, kind), kind)
        pixels = rgb_of(copied, 0, 0, copied.width, copied.height)
        if (copied.width, copied.height) != tuple(picture_size):
            problems.append(f"the {kind} on the clipboard is {copied.width} × {copied.height}, "
                            f"the picture {picture_size}")
        elif pixels != expected:
            differing = sum(pixels[i:i + 3] != expected[i:i + 3] for i in range(0, len(expected), 3))
            problems.append(f"the {kind} on the clipboard differs from the screen in {differing} pixels")
    return problems


def wait_for_targets(session, what, condition):
    return poll(what, lambda: condition(targets(session)))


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


def number_problems(text, decimal, expected, stretch_ulps=0):
    """How the copied curves differ from the expected (colour, m, k, x0, t0, t1), each with the model's
    samples; empty when they do not.

    The times are sums, the same in every build. The stretches are the same
    doubles as the model's here, where the program and Python share the C
    library's sine and exponential; another C library may round those
    differently in the last bits, which stretch_ulps allows."""
    curves = parse_table(text, decimal)
    if len(curves) != len(expected):
        return [f"{len(curves)} curves copied, expected {len(expected)}"]
    problems = []
    for (values, samples), (colour, m, k, x0, t0, t1) in zip(curves, expected):
        if values != [colour, m, k, x0, t0, t1]:
            problems.append(f"a curve's heading says {values}, expected {[colour, m, k, x0, t0, t1]}")
        model = model_samples(m, k, x0, t0, t1)
        model += [(0.0, 0.0)] * (SAMPLES - len(model))  # samples the model did not reach hold 0
        wrong = [i for i, ((t, x), (model_t, model_x)) in enumerate(zip(samples, model))
                 if t != model_t or abs(x - model_x) > stretch_ulps * math.ulp(model_x)]
        if wrong:
            i = wrong[0]
            problems.append(f"the {colour} curve's samples differ from the model's in {len(wrong)} rows, "
                            f"first in row {i}: {samples[i]} instead of {model[i]}")
    return problems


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
    poll("the menu to be drawn", lambda: session.screenshot(menu).at(width // 2, height // 2) != BLACK)
    return menu, x, y, width, height


def right_click(session, x, y):
    session.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3")


class Copier(Session):
    """A session that can also put a text of its own on the clipboard."""

    def graph_origin(self):
        return (self.client[0] + IMAGE_POS[0], self.client[1] + IMAGE_POS[1])

    def set_clipboard_text(self, text):
        """Takes the clipboard with a text of the test's own; xclip serves it until another owner takes it."""
        server = subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-quiet"],
                                  env=dict(os.environ, DISPLAY=self.display), stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  preexec_fn=die_with_parent)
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
