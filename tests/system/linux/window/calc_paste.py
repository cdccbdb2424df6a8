#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Pastes the copied numbers of the curves into LibreOffice Calc and reads its cells.

For German and for American regional settings in turn, starts quivella on a
private X server, draws two curves, copies their numbers with Ctrl+Shift+D
and takes the text from the X clipboard, as a spreadsheet would. LibreOffice
Calc, headless and under the same regional settings, then reads that text as
it reads pasted text (tab-separated columns, its own number recognition),
and its cells are read back through LibreOffice's Python bridge: every
number must be a number cell holding the same double as the text, and the
samples those of the spring model.

Usage: calc_paste.py <path of quivella>
Exit code 0: passed, 1: failed (also when Xvfb, soffice or the bridge is missing).
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import time

from clipboard import HEADING, Copier, number_problems
from report import run_test
from session import TIMEOUT, Failure, die_with_parent, log, poll, wait_for_new_picture

LOCALES = (("de_DE.UTF-8", ","), ("en_US.UTF-8", "."))
CURVES = [("blue", 1.0, 1.0, 0.1, 0.0, 10.0), ("red", 1.0, 1.0, 0.05, 0.0, 10.0)]
CALC_TIMEOUT = 120.0  # the first start of LibreOffice makes its profile


def draw_and_copy(session, locale, decimal):
    """Starts the program under locale, draws the two curves and copies their numbers with Ctrl+Shift+D;
    the text on the clipboard. The program runs on."""
    session.start_program(locale)
    session.find_main_window()
    for _, m, k, x0, t0, t1 in CURVES:
        for edit, value in (("edBlocMass", m), ("edSpringConstant", k), ("edSpringStretch0", x0),
                            ("edGraphTimeStart", t0), ("edGraphTimeEnd", t1)):
            session.enter(edit, f"{value:g}".replace(".", decimal))
        before = session.picture_rows(session.screenshot())
        session.press("btDraw")
        wait_for_new_picture(session, "Draw to change the graph", before)
    session.key("ctrl+shift+d")
    return poll("the numbers on the clipboard",
                lambda: (lambda t: t if t and t.startswith("Colour") else None)(session.clipboard()))


def copied_numbers(session, locale, decimal):
    """The text Ctrl+Shift+D puts on the clipboard after the two curves, under locale."""
    text = draw_and_copy(session, locale, decimal)
    session.app.terminate()
    session.app.wait(timeout=TIMEOUT)
    return text


class Calc:
    """A headless LibreOffice of the test's own, with a profile in a folder of the test's own."""

    def __init__(self, folder, locale):
        self.folder = folder
        self.pipe = f"quivella-calc-{os.getpid()}"
        profile = "file://" + os.path.join(folder, "profile")
        env = {key: value for key, value in os.environ.items() if not key.startswith(("LC_", "DISPLAY", "WAYLAND"))}
        env.update(LC_ALL=locale, LANG=locale, HOME=folder)
        self.log = open(os.path.join(folder, "soffice.log"), "wb")
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             f"-env:UserInstallation={profile}", f"--accept=pipe,name={self.pipe};urp;"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=die_with_parent)
        self.desktop = None

    def connect(self):
        import uno
        from com.sun.star.connection import NoConnectException

        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)

        def attempt():
            if self.process.poll() is not None:
                raise Failure(f"soffice ended with {self.process.returncode} before taking connections")
            try:
                return resolver.resolve(f"uno:pipe,name={self.pipe};urp;StarOffice.ComponentContext")
            except NoConnectException:
                return None

        context = poll("LibreOffice to take connections", attempt, timeout=CALC_TIMEOUT, interval=0.2)
        self.context = context
        self.desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)

    def cells(self, path, filter_options="9,34,76,1"):
        """The used cells of the text file read as pasted text is: tab-separated, UTF-8, from the first line;
        or as filter_options say."""
        import uno
        from com.sun.star.beans import PropertyValue

        def prop(name, value):
            return PropertyValue(Name=name, Value=value)

        # Field separator 9 (tab), text delimiter 34 ("), character set 76
        # (UTF-8), first line 1; the language is left to Calc's own, which
        # follows the regional settings it runs under.
        options = (prop("FilterName", "Text - txt - csv (StarCalc)"), prop("FilterOptions", filter_options),
                   prop("Hidden", True))
        document = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, options)
        if document is None:
            raise Failure(f"LibreOffice did not open {path}")
        try:
            sheet = document.Sheets.getByIndex(0)
            cursor = sheet.createCursor()
            cursor.gotoEndOfUsedArea(False)
            end = cursor.RangeAddress
            return sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow).getDataArray()
        finally:
            document.close(True)

    def stop(self):
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:  # the bridge goes down with the office; nothing to report
                pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=5)
        self.log.close()


def cell_problems(cells, text, decimal):
    """How the cells Calc made of the text differ from it: the labels must be text, every number the number
    cell of the same double. Returns the problems and the count of numbers read right."""
    rows = [row.split("\t") for row in text.replace("\r\n", "\n").split("\n")[:-1]]
    if len(cells) != len(rows) or any(len(row) != len(cells_row) for row, cells_row in zip(rows, cells)):
        return [f"Calc made {len(cells)} rows of {sorted({len(r) for r in cells})} cells of "
                f"{len(rows)} rows of {sorted({len(r) for r in rows})}"], 0
    headings = len(HEADING)
    numbers = 0
    problems = []
    for r, (row, cells_row) in enumerate(zip(rows, cells)):
        for c, (cell, value) in enumerate(zip(row, cells_row)):
            is_text = r < headings and (c % 2 == 0 or r in (0, headings - 1))
            if is_text:
                if value != cell:
                    problems.append(f"Calc read the label {cell!r} in row {r + 1}, column {c + 1} as {value!r}")
                continue
            expected = float(cell.replace(decimal, "."))
            if isinstance(value, str) or value != expected:
                problems.append(f"Calc read {cell!r} in row {r + 1}, column {c + 1} as {value!r}, "
                                f"not as the number {expected!r}")
            else:
                numbers += 1
    return problems, numbers


def run(session, checks):
    session.xclip_servers = []
    start_display(session)
    for locale, decimal in LOCALES:
        text = copied_numbers(session, locale, decimal)
        checks.none_of(f"{locale}: the copied numbers are both curves' heading and the model's samples",
                       number_problems(text, decimal, CURVES))
        folder = os.path.join(session.temp, locale)
        os.makedirs(folder)
        pasted = os.path.join(folder, "pasted.txt")
        with open(pasted, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        check_in_calc(checks, folder, locale, pasted, text, decimal, "read")


def check_in_calc(checks, folder, locale, path, text, decimal, read, options=None):
    """Opens the file at path in headless Calc under locale (its profile in folder), with the filter
    options given or those of pasted text, and checks that it read every number of text as the same
    double; read says how Calc came by them."""
    started = time.monotonic()
    calc = Calc(folder, locale)
    try:
        calc.connect()
        cells = calc.cells(path, options(calc)) if options else calc.cells(path)
    finally:
        calc.stop()
    problems, numbers = cell_problems(cells, text, decimal)
    checks.none_of(f"{locale}: Calc {read} the {numbers} numbers of both curves as the same doubles "
                   f"({time.monotonic() - started:.1f} s)", problems)


def start_display(session):
    """Xvfb with what the Calc tests need, or a failure naming what is missing."""
    session.start_display(("xdotool", "import", "xclip", "soffice"))
    if importlib.util.find_spec("uno") is None:
        raise Failure("LibreOffice's Python bridge is not installed (scripts/install-deps.sh installs python3-uno)")
    log(f"Xvfb on display {session.display}")


def main_of(run):
    """The main of a Calc test whose checks run(session, checks) makes."""
    if len(sys.argv) != 2:
        print(sys.modules["__main__"].__doc__, file=sys.stderr)
        return 2
    if shutil.which("soffice") is None:
        print("FAIL: soffice is not installed (scripts/install-deps.sh installs libreoffice-calc-nogui)", flush=True)
        return 1
    session = Copier(sys.argv[1])
    return run_test(session, lambda checks: run(session, checks))


if __name__ == "__main__":
    sys.exit(main_of(run))
