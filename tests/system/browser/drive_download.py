#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Save graph… and Save data… in headless Chromium: the downloads against Copy graph and Copy data.

Serves the download's folder on 127.0.0.1 and, for each case of SCREENS (a device pixel ratio and a
browser language), opens it in a fresh headless Chromium that downloads into a folder of the test's
(Browser.setDownloadBehavior) and lets the page use the clipboard. With the empty graph and again with
three curves drawn it chooses Save graph… from the graph's menu: the file must be named
"Quivella graph.png" and its pixels must be those Copy graph puts on the clipboard and the graph shown
(the browser may encode a copied PNG again, so pixels are compared, not bytes). With the curves it chooses
Save data…: "Quivella data.csv", UTF-8 with a byte-order mark and CR LF line ends, whose cells, read with
the separator of the browser's language (a comma, a semicolon where the decimal symbol is a comma), are
the cells of what Copy data puts on the clipboard. A picture of the page is kept in the work folder at
every failed check.

Usage: drive_download.py <download folder> <work folder>
Exit code 0: passed, 1: failed.
"""

import base64
import csv
import io
import os
import shutil
import sys
import tempfile

from chromium import Browser, Server, picture_of_png
from drive_input import READ_PNG
from drive_link import choose_graph_item, difference, draw, front, graph_now
from drive_page import CURVES, ProgramPage, drive, picture_check, sign_of
from session import log, poll

SCREENS = ((1, "en-US"), (2, "de-DE"))

GRAPH_FILE = "Quivella graph.png"
DATA_FILE = "Quivella data.csv"
BOM = b"\xef\xbb\xbf"


def downloaded(browser, program, item, folder):
    """Chooses item from the graph's menu; the download's suggested name and bytes once it is complete."""
    browser.drop_events("Browser.downloadWillBegin")
    browser.drop_events("Browser.downloadProgress")
    choose_graph_item(program, item)
    begun = browser.take_event("Browser.downloadWillBegin", what=f"{item} to start a download", timeout=10)
    browser.take_event("Browser.downloadProgress", lambda p: p["guid"] == begun["guid"] and p["state"] != "inProgress",
                       what=f"the download of {item} to end", timeout=20)
    path = os.path.join(folder, begun["guid"])
    with open(path, "rb") as file:
        data = file.read()
    os.remove(path)
    return begun["suggestedFilename"], data


def clipboard(program, expression, what, taken=bool):
    """The value of expression (reading the clipboard) once taken accepts it."""
    return poll(what, lambda: (lambda value: value if taken(value) else None)(program.page.evaluate(expression)),
                timeout=10)


def copy(program, item):
    """Empties the clipboard, then chooses item from the graph's menu."""
    front(program)
    program.page.evaluate("navigator.clipboard.writeText('')")
    choose_graph_item(program, item)


def pixels(png):
    picture = picture_of_png(png)
    return picture.rows(0, 0, picture.width, picture.height)


def check_screen(checks, browser, server, work, folder, ratio, language):
    name = f"ratio {ratio:g} {language}"
    browser.call("Browser.grantPermissions", origin=server.url.rstrip("/"),
                 permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
    browser.call("Browser.setDownloadBehavior", behavior="allowAndName", downloadPath=folder, eventsEnabled=True)
    program = front(ProgramPage(browser, server.url, work, name))
    check = picture_check(checks, program, name)

    for state, curves in (("the empty graph", ()), ("three curves", CURVES)):
        shown = draw(program, curves, language)[-1] if curves else graph_now(program)
        saved_name, png = downloaded(browser, program, "Save graph\u2026", folder)
        check(saved_name == GRAPH_FILE, f"{state}: Save graph\u2026 downloads {GRAPH_FILE}", f"it is {saved_name!r}")
        check(png.startswith(b"\x89PNG\r\n\x1a\n"), f"{state}: the download is a PNG", f"it begins {png[:8]!r}")
        saved = pixels(png)
        check(saved == shown, f"{state}: the downloaded picture is the graph shown, pixel for pixel",
              difference(saved, shown))
        copy(program, "Copy graph")
        copied = clipboard(program, READ_PNG, "the clipboard to hold a PNG",
                           lambda answer: answer and answer.startswith("png:"))
        copied = pixels(base64.b64decode(copied[4:]))
        check(saved == copied, f"{state}: the downloaded picture is Copy graph's, pixel for pixel",
              difference(saved, copied))

    saved_name, table = downloaded(browser, program, "Save data\u2026", folder)
    check(saved_name == DATA_FILE, f"Save data\u2026 downloads {DATA_FILE}", f"it is {saved_name!r}")
    copy(program, "Copy data")
    text = clipboard(program, "navigator.clipboard.readText()", "the clipboard to hold Copy data's table")
    copied = [row.split("\t") for row in text.split("\n")[:-1]]
    check(table.startswith(BOM), "the CSV begins with a byte-order mark", f"it begins {table[:3]!r}")
    body = table[len(BOM):]
    check(body.endswith(b"\r\n") and b"\n" not in body.replace(b"\r\n", b""), "the CSV's lines end in CR LF")
    separator = ";" if sign_of(language) == "," else ","
    cells = list(csv.reader(io.StringIO(body.decode("utf-8"), newline=""), delimiter=separator))
    check(len(copied) > 1000 and cells == copied,
          f"the CSV's cells, read with {separator!r} between them, are Copy data's",
          f"{len(cells)} rows, Copy data {len(copied)}; the first that differs: "
          f"{next(((i, a, b) for i, (a, b) in enumerate(zip(cells, copied)) if a != b), None)}")
    log(f"{name}: Save data\u2026 gave {len(table)} bytes, {len(cells)} rows")
    program.page.close()
    browser.call("Browser.resetPermissions")


def run(state, checks, folder, work):
    state.server = Server(folder)
    log(f"serving {folder} at {state.server.url}")
    downloads = tempfile.mkdtemp(prefix="downloads-", dir=os.path.abspath(work))
    try:
        for ratio, language in SCREENS:
            state.browser = Browser(ratio=ratio, language=language)
            check_screen(checks, state.browser, state.server, work, downloads, ratio, language)
            state.browser.stop()
            state.browser = None
    finally:
        shutil.rmtree(downloads, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, work = sys.argv[1:]
    return drive("drive_download.py", ((folder, "download folder"),), work,
                 lambda state, checks: run(state, checks, folder, work))


if __name__ == "__main__":
    sys.exit(main())
