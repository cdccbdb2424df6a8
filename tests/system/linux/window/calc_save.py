#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Saves the numbers of the curves with Save data… and opens the file in LibreOffice Calc as a double-click does.

For German and for American regional settings in turn, starts quivella on a
private X server with a home of the test's own, draws two curves, copies
their numbers with Ctrl+Shift+D and saves them with Save data… from the
graph's menu (Shift+F10) through Qt's save dialog, typing a name without
its suffix. The file must be UTF-8 with a byte-order mark and CR LF rows
holding the copied table's cells, split at the separator of the regional
settings.

A double-click on a CSV file opens LibreOffice's Text Import dialog with the
settings it keeps in its profile; a fresh profile's are its defaults, and
OK takes them. Calc, headless and under the same regional settings, opens
the file with exactly those settings, read from its own configuration: the
test names no separator. Opened with no import options at all, as
`soffice --convert-to` does, LibreOffice 7.4 splits at commas only and does
not read the byte-order mark, which no double-click does. Every number must
then be a number cell holding the copied double, and the samples the spring
model's.

Usage: calc_save.py <path of quivella>
Exit code 0: passed, 1: failed (also when Xvfb, soffice or the bridge is missing).
"""

import csv
import io
import os
import sys

from calc_paste import CURVES, check_in_calc, draw_and_copy, main_of, start_display
from clipboard import number_problems
from session import Failure, log, poll

LOCALES = (("de_DE.UTF-8", ",", ";"), ("en_US.UTF-8", ".", ","))
BOM = b"\xef\xbb\xbf"


def saved_numbers(session, locale, decimal, home):
    """The text Ctrl+Shift+D copies after the two curves and the bytes Save data… writes, under locale."""
    # The program's standard folders and Qt's settings lie in the test's home.
    os.environ.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    text = draw_and_copy(session, locale, decimal)

    # Up from the menu with no item chosen goes to its last item, Clear; once more to Save data….
    session.key("shift+F10")
    poll("the graph's menu", lambda: len(session.program_windows()) > 1)
    session.key("Up", "Up", "Return")
    dialog = session.wait_for_window("^Save data$")
    # The name field has the focus and the suggested name.
    session.key("ctrl+a")
    session.x("xdotool", "type", "--delay", "5", "saved numbers")
    session.key("Return")
    session.wait_for_window_gone(dialog)
    path = os.path.join(home, "saved numbers.csv")
    # QSaveFile puts the file in its place whole.
    poll(f"{path} to be written", lambda: os.path.exists(path))
    session.app.terminate()
    session.app.wait(timeout=30)
    listed = sorted(name for name in os.listdir(home) if name != ".config")
    if listed != ["saved numbers.csv"]:
        raise Failure(f"the home holds {listed} after Save data…, not the one file")
    with open(path, "rb") as f:
        return text, f.read()


def file_problems(saved, text, separator):
    """How the saved bytes differ from a CSV file of the copied text's cells."""
    if not saved.startswith(BOM):
        return ["the file does not begin with a byte-order mark"]
    body = saved[len(BOM):].decode("utf-8")
    if body.count("\n") != body.count("\r\n") or body.count("\r") != body.count("\r\n") or not body.endswith("\r\n"):
        return ["the rows do not all end with CR LF"]
    rows = list(csv.reader(io.StringIO(body, newline=""), delimiter=separator, strict=True))
    copied = [row.split("\t") for row in text.split("\n")[:-1]]
    if rows != copied:
        wrong = next(i for i, (a, b) in enumerate(zip(rows + [None] * len(copied), copied)) if a != b)
        return [f"row {wrong + 1} of the file reads {rows[wrong] if wrong < len(rows) else None}, "
                f"the copied row {copied[wrong]}"]
    return []


def double_click_options(calc):
    """The import options of a double-click: the settings the Text Import dialog opens with and OK takes,
    from LibreOffice's own configuration, with the character set the dialog takes from the byte-order mark."""
    from com.sun.star.beans import PropertyValue

    provider = calc.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", calc.context)
    settings = provider.createInstanceWithArguments(
        "com.sun.star.configuration.ConfigurationAccess",
        (PropertyValue(Name="nodepath", Value="/org.openoffice.Office.Calc/Dialogs/CSVImport"),))
    separators = "/".join(str(ord(c)) for c in settings.Separators)
    quote = ord(settings.TextSeparators[0]) if settings.TextSeparators else 0
    log(f"  the dialog's settings: separators {settings.Separators!r}, text delimiter {settings.TextSeparators!r}, "
        f"first row {settings.FromRow}, language {settings.Language}, "
        f"special numbers {settings.DetectSpecialNumbers}")
    # Fields: separators, text delimiter, character set (76: UTF-8), first
    # row, column formats, language (0: the regional settings'), quoted
    # fields as text, detect special numbers.
    return ",".join([separators, str(quote), "76", str(settings.FromRow), "", str(settings.Language),
                     str(settings.QuotedFieldAsText).lower(), str(settings.DetectSpecialNumbers).lower()])


def run(session, checks):
    start_display(session)
    for locale, decimal, separator in LOCALES:
        folder = os.path.join(session.temp, locale)
        home = os.path.join(folder, "home")
        os.makedirs(home)
        text, saved = saved_numbers(session, locale, decimal, home)
        checks.none_of(f"{locale}: the copied numbers are both curves' heading and the model's samples",
                       number_problems(text, decimal, CURVES))
        checks.none_of(f"{locale}: the saved file is the copied table as CSV with {separator!r}",
                       file_problems(saved, text, separator))
        check_in_calc(checks, folder, locale, os.path.join(home, "saved numbers.csv"), text, decimal, "opened",
                      double_click_options)


if __name__ == "__main__":
    sys.exit(main_of(run))
