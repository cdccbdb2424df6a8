#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser download as one page file, and what every page of it sends and keeps, in headless Chromium.

The folder's page, served on 127.0.0.1, draws three curves, which are the reference. Then each case of
PLACES opens a page in a fresh browser: the folder's page served, the one file opened from disk (file://),
and the one file served on 127.0.0.1 and shown in frames of a page of another site (localhost), as a
learning platform shows an uploaded file. In each the program calculates, draws the three curves (pixel for
pixel the reference, in the curves' colours) and Help opens the help document in a new tab: beside the
page for the folder, and for the one file the copy it carries, which the tab shows as a PDF (check_source.py
compares the bytes the file carries with the help document). The one file's "Licences and source" (on the page shown once
the program ends) shows every licence text it carries, as text.

For the top-level pages the page's network log (the DevTools protocol's Network domain) must hold no
request but for the page's own files, data: and blob: addresses; afterwards the browser holds no cookie
and the page nothing in localStorage, sessionStorage, IndexedDB or Cache Storage, and no service worker.

Last, the one file in a browser without DecompressionStream must say so.

Usage: drive_file.py <one file> <download folder> <work folder>
Exit code 0: passed, 1: failed.
"""

import os
import shutil
import sys
import tempfile
import types
from urllib.parse import unquote

from chromium import Browser, Page, Server
from drive_input import framed_program
from drive_page import CALCULATIONS, CURVES, ProgramPage, differences, draw_curves, drive, picture_check
from session import BLACK, BLUE, RED, WHITE, Failure, poll
from stored_layout import EDITS

# Where a page is opened: its name, how (served, from disk, or in a frame of another site with these
# attributes), and whether its network log and storage are checked (a frame's first requests come before
# the test can attach to it).
PLACES = (
    ("the folder's page, served", "folder", None, True),
    ("the one file from disk", "disk", None, True),
    ("the one file in a frame of another site", "frame", 'allow="clipboard-write"', False),
    ("the one file in a sandboxed frame of another site", "frame",
     'allow="clipboard-write" sandbox="allow-scripts allow-same-origin allow-popups '
     'allow-popups-to-escape-sandbox allow-downloads"', False),
)

# What the page keeps of its own, read in the page: each must be empty.
STORAGE = (
    ("cookies of the page", "document.cookie"),
    ("localStorage", "Object.keys(localStorage).join(', ')"),
    ("sessionStorage", "Object.keys(sessionStorage).join(', ')"),
    ("IndexedDB databases", "indexedDB.databases().then(d => d.map(x => x.name).join(', '))"),
    ("Cache Storage", "typeof caches === 'undefined' ? '' : caches.keys().then(k => k.join(', '))"),
    # A page from disk can have none: the browser refuses to look.
    ("service workers", "navigator.serviceWorker && location.protocol !== 'file:' ? "
     "navigator.serviceWorker.getRegistrations().then(r => r.map(x => x.scope).join(', ')) : ''"),
)

LICENCES_LINK = "document.querySelector('#ended .licences-link')"


def requests_sent(browser, session):
    """The addresses the page's session asked for since the last call."""
    return [event["request"]["url"] for event in browser.taken_events("Network.requestWillBeSent", session)]


def opened_page(browser, url, work, name, before_open):
    """The program at url in a new tab, before_open(page) called before it loads."""
    page = browser.new_page()
    before_open(page)
    program = ProgramPage.__new__(ProgramPage)
    program.browser, program.url, program.work, program.name, program.page = browser, url, work, name, page
    program.fitted, program.density = False, None
    page.open(url)
    program.wait_until_shown()
    return program


def new_tab(browser, known):
    """The target id and address of a tab that is not among known (target ids), once there is one that has an
    address."""
    def found():
        for target in browser.call("Target.getTargets")["targetInfos"]:
            if target["type"] == "page" and target["targetId"] not in known and \
                    target["url"] not in ("", "about:blank"):
                return target["targetId"], target["url"]
        return None
    return poll("a new tab", found, timeout=10)


def back_from(browser, program, tab):
    """Closes the tab and brings the program's tab to the front, as a person goes back to it."""
    browser.call("Target.closeTarget", targetId=tab)
    getattr(program.page, "top", program.page).call("Page.bringToFront")


def check_help(check, browser, program, own_files):
    """Help opens a new tab: for the folder the document beside the page; for the one file a blob: address whose
    document is a PDF (the bytes the page carries are compared by check_source.py)."""
    known = {t["targetId"] for t in browser.call("Target.getTargets")["targetInfos"]}
    program.choose_menu(1, 1)
    try:
        tab, url = new_tab(browser, known)
    except Failure as error:
        check(False, "Help opens a new tab", str(error))
        return
    if own_files:
        back_from(browser, program, tab)
        check(url == program.url + "Quivella.pdf", "Help opens Quivella.pdf beside the page", f"it opens {url}")
        return
    check(url.startswith("blob:"), "Help opens the document the page carries, at a blob: address",
          f"it opens {url}")
    seen = Page(browser, tab)
    try:
        shown = seen.wait_for("the tab's document", "document.readyState === 'complete' && document.contentType",
                              timeout=10)
    except Failure as error:
        shown = str(error)
    check(shown == "application/pdf", "the help document's tab shows a PDF", f"it shows {shown!r}")
    back_from(browser, program, tab)
    check(not program.ended(), "the program runs on after Help")


def check_licences(check, program, texts):
    """File > Exit; the ended page's "Licences and source" shows each licence text the page carries, as text."""
    # Back from Help's tab, a click gives the program the keyboard again, as a person's would.
    program.click_control(EDITS["edBlocMass"])
    program.choose_menu(0, 1)
    program.page.wait_for("the page to say that Quivella ended", "document.getElementById('ended')?.hidden === false",
                          timeout=10)
    left, top, width, height = program.page.evaluate(
        f"(() => {{ const r = {LICENCES_LINK}.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }})()")
    check(width > 0 and height > 0, "the ended page shows \"Licences and source\"")
    program.page.click(left + width / 2, top + height / 2)
    program.page.wait_for("the licences over the page", "document.getElementById('licences')?.hidden === false",
                          timeout=10)
    shown = program.page.evaluate("document.getElementById('licences-text').textContent")
    as_markup = program.page.evaluate("document.getElementById('licences-text').children.length")
    missing = [name for name, text in texts.items() if text not in shown]
    check(not missing and as_markup == 0, f"\"Licences and source\" shows, as text, {', '.join(texts)}",
          f"it lacks {missing}; it holds {as_markup} elements")


def check_place(checks, name, how, attributes, network, urls, work, reference, texts):
    browser = Browser()
    embedder = None
    try:
        if how == "frame":
            embedder = Server(tempfile.mkdtemp(prefix="quivella-embedding-"))
            top, program = framed_program(browser, types.SimpleNamespace(url=urls[how]), embedder, work, attributes,
                                          name)
        else:
            program = opened_page(browser, urls[how], work, name, lambda page: page.call("Network.enable"))
        check = picture_check(checks, program, name)
        inputs, results = CALCULATIONS["en-US"][0]
        for edit, text in inputs:
            program.enter(edit, text)
        program.press("btCalc")
        for edit, text in results:
            read = program.text_of(edit, text)
            check(read == text, f"Calculate shows {text} in {edit}", f"it reads {read!r}")
        drawn = draw_curves(program, CURVES)
        colours = set()
        for row in drawn:
            colours.update(zip(row[0::3], row[1::3], row[2::3]))
        colours -= {WHITE, BLACK}
        check(len(colours) == 3 and colours >= {BLUE, RED}, "the graph shows three curves in their colours",
              f"it shows {sorted(colours)}")
        if reference is not None:
            problem = differences(drawn, reference)
            check(not problem, "the three curves are pixel for pixel the folder's page's", problem)
        check_help(check, browser, program, how == "folder")
        if how != "folder":
            check_licences(check, program, texts)
        if network:
            # Compared as the addresses they name: the browser writes a path's blanks and letters beyond
            # ASCII escaped, and an apostrophe as it is.
            page_url = unquote(urls[how].split("#")[0])
            # The page's own files lie beside it when it is served; from disk it is the one file alone.
            own = ((lambda url: unquote(url).startswith(page_url)) if how == "folder" else
                   (lambda url: unquote(url) == page_url))
            sent = requests_sent(browser, program.page.session)
            foreign = [url[:120] for url in sent if not own(url) and not url.startswith(("data:", "blob:"))]
            check(sent and not foreign, "the page requests nothing but its own files, data: and blob: addresses",
                  f"it requested {foreign}" if sent else "the network log holds no request at all")
            cookies = browser.call("Storage.getCookies")["cookies"]
            check(not cookies, "the browser holds no cookie", f"it holds {[c['name'] for c in cookies]}")
            for what, expression in STORAGE:
                kept = program.page.evaluate(expression)
                check(kept == "", f"the page keeps nothing in {what}", f"it keeps {kept!r}")
        return drawn
    finally:
        browser.stop()
        if embedder is not None:
            embedder.stop()
            shutil.rmtree(embedder.folder, ignore_errors=True)


def check_no_decompression(checks, url):
    browser = Browser()
    try:
        page = browser.new_page()
        page.call("Page.addScriptToEvaluateOnNewDocument", source="delete window.DecompressionStream;")
        page.open(url)
        try:
            page.wait_for("the page's message", "document.getElementById('failure')?.hidden === false", timeout=20)
            text = page.evaluate("document.getElementById('failure-text').textContent")
        except Failure as error:
            text = f"no message: {error}"
        expected = "Quivella cannot be unpacked from this page: the browser lacks DecompressionStream"
        checks.check(text.startswith(expected), f"the one file without DecompressionStream says {expected!r}",
                     f"it says {text!r}")
    finally:
        browser.stop()


def run(state, checks, one_file, folder, work):
    # Every licence text the one file carries: those of the folder, but for the help document.
    texts = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            relative = os.path.relpath(path, folder).replace(os.sep, "/")
            if relative in ("COPYING", "SOURCE.txt") or relative.startswith("licenses/"):
                # As written: the notices of Qt end their lines with CRLF.
                with open(path, "rb") as f:
                    texts[relative] = f.read().decode("utf-8")
    # The folder and the one file served from one place, as a platform serves what is uploaded to it.
    dist = os.path.dirname(os.path.abspath(one_file))
    if os.path.dirname(os.path.abspath(folder)) != dist:
        raise Failure(f"the folder {folder} does not lie beside {one_file}")
    state.server = Server(dist)
    urls = {"folder": f"{state.server.url}{os.path.basename(folder)}/",
            "disk": "file://" + os.path.abspath(one_file),
            "frame": state.server.url + os.path.basename(one_file)}
    reference = None
    for name, how, attributes, network in PLACES:
        drawn = check_place(checks, name, how, attributes, network, urls, work, reference, texts)
        if how == "folder":
            reference = drawn
    check_no_decompression(checks, urls["disk"])


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    one_file, folder, work = sys.argv[1:]
    return drive("drive_file.py", ((one_file, "one page file"), (folder, "download folder")), work,
                 lambda state, checks: run(state, checks, one_file, folder, work))


if __name__ == "__main__":
    sys.exit(main())
