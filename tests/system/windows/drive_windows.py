#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real quivella.exe from the zip under Wine on a private X server.

Unpacks the zip, makes a fresh Wine prefix, starts Xvfb and runs the program
from its own folder as Explorer would, at 96 and at 120 dpi (Wine's
LogPixels), and checks its size at 144 dpi too. It types into the edits,
clicks Calculate and reads the results back through the clipboard, draws a
curve and compares the graph pixel for pixel with the Linux build's on the
same screen, copies the graph and its numbers through the graph's context
menu, its shortcuts, the menu key and Shift+F10 and reads them back from the
X clipboard that Wine shares (the image as PNG and as the bitmap Windows
offers, against the screen; the numbers against the spring model), copies the texts of the "Invalid parameters" box and of the
default error box, opens Help through a .pdf association the test registers,
saves the numbers and the graph through Windows' own save dialog (Wine's),
where it first opens and then in the run's last folder, and compares the
files with what Copy data and Copy graph give, changes the decimal symbol
while the program runs as Control Panel does (with set_regional_symbols.exe),
and calculates once more under German regional settings. On screens too small for the window at their density it
checks that the window lies on the screen, that Enter presses Draw, that
F10 selects the menu bar and that the error box for a mass of 200 pasted
lines lies on the screen.

Usage: drive_windows.py <zip> <native quivella> <wine-run.sh> <set_regional_symbols.exe> <work folder>
       <clipboard-formats.exe>
Exit code 0: passed, 1: failed.
"""

import csv
import io
import os
import shutil
import subprocess
import sys
import time
import zipfile

import clipboard
import session as linux
from report import run_test
from session import Failure, log, poll
from wine import STARTUP_TIMEOUT, TITLE, Screen, open_help, register_pdf_viewer, scaled

INPUTS = (("edBlocMass", "1"), ("edSpringConstant", "1"), ("edSpringStretch0", "0.1"), ("edCalcTime", "1"))
RESULTS = (("edPeriod", "6.283"), ("edTimeConstant", "63.195"), ("edSpringStretch", "0.083"))
GERMAN_INPUTS = (("edBlocMass", "1,5"), ("edSpringConstant", "1"), ("edSpringStretch0", "0,1"), ("edCalcTime", "1"))
GERMAN_RESULTS = (("edPeriod", "7,695"), ("edTimeConstant", "77,398"), ("edSpringStretch", "0,072"))


def calculate(screen, checks, inputs, results, when):
    for edit, text in inputs:
        screen.enter(edit, text)
    screen.press("btCalc")
    for edit, text in results:
        read = screen.text_of(edit, text)
        checks.check(read == text, f"{when}: Calculate showed {text} in {edit}", f"it reads {read!r}")


def draw_graph(screen):
    """Calculate's inputs drawn over 0 … 10 s: the picture's rows once the curve is shown."""
    width, height = screen.rect(linux.IMAGE_SIZE)
    empty = linux.poll_shot(screen, "the empty graph",
                            lambda s: screen.picture_pixel(s, 0, 0) == linux.BLACK
                            and screen.picture_pixel(s, width - 1, height - 1) == linux.BLACK)
    before = screen.picture_rows(empty)
    screen.press("btDraw")
    return screen.picture_rows(linux.wait_for_new_picture(screen, "Draw to change the graph", before))


def linux_graph(screen, dpi):
    """The Linux build's graph for the same inputs on the same screen."""
    screen.dpi = dpi
    screen.start_linux_program()
    screen.wait_for_main_window()
    for edit, text in INPUTS:
        screen.enter(edit, text)
    rows = draw_graph(screen)
    screen.end_program()
    return rows


def check_window(screen, checks, exe, dpi, reference_rows):
    screen.set_dpi(dpi)
    screen.start_windows_program(exe)
    main, width = screen.wait_for_main_window()
    checks.check(width == scaled(linux.CLIENT_SIZE[0], dpi), f"at {dpi} dpi the window is "
                 f"{scaled(linux.CLIENT_SIZE[0], dpi)} wide", f"it is {width}")

    calculate(screen, checks, INPUTS, RESULTS, f"{dpi} dpi")
    rows = draw_graph(screen)
    differing = sum(a != b for a, b in zip(rows, reference_rows))
    checks.check(rows == reference_rows, f"{dpi} dpi: the graph after Draw is pixel for pixel the Linux build's",
                 f"{differing} rows differ")
    target = os.environ.get("QUIVELLA_SAVE_SCREENSHOT_DIR")
    if target:
        x, y, width, height = screen.geometry(main)
        screen.screenshot().save_png(os.path.join(target, f"windows-{dpi}dpi.png"), x, y, width, height)
    return main


def run(screen, checks, exe):
    check_window(screen, checks, exe, 96, screen.reference[96])
    screen.end_program()

    # At 150 % the window is larger than this screen; its size still follows.
    screen.set_dpi(144)
    screen.start_windows_program(exe)
    width = screen.wait_for_main_window()[1]
    checks.check(width == scaled(linux.CLIENT_SIZE[0], 144),
                 f"at 144 dpi the window is {scaled(linux.CLIENT_SIZE[0], 144)} wide", f"it is {width}")
    screen.end_program()

    check_window(screen, checks, exe, 120, screen.reference[120])
    check_copies(screen, checks)
    check_saves(screen, checks, exe)
    screen.enter("edBlocMass", "")
    screen.press("btCalc")
    text = screen.copy_box("^Invalid parameters$")
    checks.check("Bloc mass missing or invalid!" in text, "an empty mass gave the Invalid parameters box",
                 f"it says {text!r}")
    screen.enter("edBlocMass", "abc")
    screen.press("btCalc")
    text = screen.copy_box("^quivella$")
    checks.check('"abc" is an invalid float.\n\nPress OK to ignore and risk data corruption.' in text,
                 "abc gave the default error box", f"it says {text!r}")

    asked = open_help(screen)
    folder = screen.wine("winepath", "-w", os.path.dirname(exe)).stdout.decode().strip()
    checks.check(asked.lower() == (folder + "\\Quivella.pdf").lower(),
                 "Help asked the shell to open Quivella.pdf of the program's folder", f"it asked for {asked!r}")
    change_symbols_while_running(screen, checks, exe)

    screen.set_dpi(120, locale="de_DE.UTF-8")
    screen.start_windows_program(exe, locale="de_DE.UTF-8")
    screen.wait_for_main_window()
    calculate(screen, checks, GERMAN_INPUTS, GERMAN_RESULTS, "under de_DE.UTF-8")
    screen.end_program()


# Screens smaller than the window at their density, as laptops are: at
# 150 % on 1920 x 1080 the window must move up to lie on the screen, at 125 %
# on 1366 x 768 it is laid out at the largest density at which it fits.
SMALL_SCREENS = (("1920x1080", 144), ("1366x768", 120))


def layout_density(width, dpi):
    """The whole density, at most dpi, at which the client area is width pixels wide; None if there is none."""
    return next((d for d in range(dpi, 0, -1) if scaled(linux.CLIENT_SIZE[0], d) == width), None)


def check_small_screen(screen, checks, exe, size, dpi):
    screen.screen_size = f"{size}x24"
    screen_width, screen_height = (int(v) for v in size.split("x"))
    problem = screen.start_xvfb()
    if problem:
        raise Failure(f"no X server ({problem})")
    screen.set_dpi(dpi)
    screen.start_windows_program(exe)
    main = poll("the main window", lambda: screen.check_running() or screen.visible_windows(TITLE),
                STARTUP_TIMEOUT)[0]
    x, y, width, height = screen.geometry(main)
    checks.check(x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height,
                 f"at {dpi} dpi on {size} the window lies wholly on the screen",
                 f"it lies at ({x}, {y}), {width} × {height}")
    density = layout_density(width, dpi)
    if density is None:
        raise Failure(f"a client area {width} wide is the layout at no density up to {dpi}")
    screen.dpi = density
    screen.wait_for_main_window()
    log(f"{size} at {dpi} dpi: the window is laid out at {density} dpi")

    # Draw, at the bottom of the window, is reached: Tab from the end
    # time's edit gives it the focus, and Enter presses it.
    for edit, text in INPUTS:
        screen.enter(edit, text)
    screen.click_control(linux.EDITS["edGraphTimeEnd"])
    screen.key("Tab", "Return")
    linux.poll_shot(screen, "Enter on Draw to draw the blue curve",
                    lambda shot: linux.BLUE in shot.colours(screen.picture_rows(shot)))
    checks.check(not screen.visible_windows("^quivella$") and not screen.visible_windows("^Invalid parameters$"),
                 f"{size}: Tab to Draw and Enter drew the curve, and no box")

    # F10 selects the menu bar; Down opens its first menu. The program
    # takes the keys in turn, as a person presses them.
    before = set(screen.program_windows())
    screen.key("F10")

    time.sleep(0.5)
    screen.key("Down")
    poll("F10 and Down to open the File menu",
         lambda: screen.check_running() or [w for w in screen.program_windows() if w not in before])
    screen.key("Escape", "Escape")
    log(f"{size}: F10 and Down opened the File menu")

    # A mass of 200 pasted lines: the error box that quotes them lies on
    # the screen, and Return closes it.
    screen.paste("edBlocMass", "\n".join(f"{i}.25" for i in range(1, 201)))
    screen.press("btCalc")
    box = poll("the error box for 200 lines", lambda: screen.check_running() or screen.visible_windows("^quivella$"))[0]
    x, y, width, height = screen.geometry(box)
    checks.check(x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height,
                 f"{size}: the error box for 200 lines lies on the screen",
                 f"it lies at ({x}, {y}), {width} × {height}")
    screen.x("xdotool", "windowfocus", "--sync", str(box))
    screen.key("Return")
    screen.wait_for_window_gone(box)
    screen.check_running()
    log(f"{size}: Return closed the error box for 200 lines")


def check_copies(screen, checks):
    """The graph's context menu after Draw with Calculate's inputs, at the design density."""
    origin = (screen.client[0] + linux.IMAGE_POS[0], screen.client[1] + linux.IMAGE_POS[1])
    size = linux.IMAGE_SIZE
    shot = screen.screenshot()
    # Windows programs find the picture as "PNG" and as a device-independent
    # bitmap; Wine hands them to X as image/png and image/bmp.
    screen.click_control(linux.EDITS["edBlocMass"])
    screen.key("ctrl+shift+c")
    clipboard.wait_for_targets(screen, "the picture on the clipboard", lambda t: "image/png" in t)
    checks.none_of("Ctrl+Shift+C: the graph reaches X as PNG and as a bitmap, pixel for pixel",
                   clipboard.image_problems(screen, shot, origin, size, ("image/png", "image/bmp")))
    # As a Windows program sees it: the registered format "PNG", which Word
    # and LibreOffice paste, and the bitmap Windows itself offers.
    png_file = screen.drive_c("clipboard.png")
    result = subprocess.run([screen.wine_run, screen.prefix, screen.clipboard_formats, "PNG", r"C:\clipboard.png"],
                            env=dict(os.environ, DISPLAY=screen.display), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=STARTUP_TIMEOUT)
    formats = result.stdout.decode(errors="replace").split()
    if checks.check(result.returncode == 0 and "PNG" in formats and "CF_DIB" in formats,
                    "Windows programs find PNG and CF_DIB on the clipboard",
                    f"they find {formats}: {result.stderr.decode(errors='replace')}"):
        with open(png_file, "rb") as f:
            copied = clipboard.picture_of(f.read(), "image/png")
        checks.check((copied.width, copied.height) == tuple(size)
                     and clipboard.rgb_of(copied, 0, 0, *size) == clipboard.rgb_of(shot, *origin, *size),
                     "the clipboard's PNG for Windows programs is the picture on the screen",
                     f"it is {copied.width} × {copied.height} and differs")

    click = (origin[0] + 300, origin[1] + 200)
    menu = clipboard.open_menu(screen, clipboard.right_click, screen, *click)[0]
    choose_in_graph_menu(screen, menu, "Copy data")
    text = poll("the numbers on the clipboard",
                lambda: (lambda t: t if t and t.startswith("Colour") else None)(screen.clipboard()))
    # The cross-built widget tests show that the text gives back the
    # program's own doubles; here they are compared with the model's as
    # Python computes it, with the sine and exponential of another C library.
    checks.none_of("right-click > Copy data: the curve's heading and 1000 samples, the model's to 2 units in the "
                   "last place",
                   clipboard.number_problems(text, ".", [("blue", 1.0, 1.0, 0.1, 0.0, 10.0)], stretch_ulps=2))

    for keys in ("Menu", "shift+F10"):
        menu, x, y, _, _ = clipboard.open_menu(screen, screen.key, keys)
        checks.check((x, y) == origin, f"{keys} opens the graph's menu at the graph's corner",
                     f"it opened at ({x}, {y}), the corner is at {origin}")
        screen.key("Escape")
        screen.wait_for_window_gone(menu)
    screen.key("ctrl+shift+c")
    clipboard.wait_for_targets(screen, "the picture on the clipboard", lambda t: "image/png" in t)
    screen.key("ctrl+shift+d")
    poll("Ctrl+Shift+D to copy the numbers again", lambda: screen.clipboard() == text)
    log("Ctrl+Shift+D copied the numbers again")


# The list separator of the prefix's regional settings while the saves run:
# not the "," that a point as decimal symbol gives where the settings name none.
LIST_SEPARATOR = ";"
# The graph's menu, by the items that keys reach from its top.
GRAPH_MENU = ("Copy graph", "Copy data", "Save graph", "Save data", "Clear")


def user_folder(screen, name):
    """A folder of the prefix's user's profile (Documents, Pictures), as a Linux path."""
    profile = screen.wine("cmd", "/c", "echo %USERPROFILE%").stdout.decode().strip()
    return screen.wine("winepath", "-u", f"{profile}\\{name}").stdout.decode().strip()


def make_user_folders(screen):
    """Documents and Pictures as folders of the prefix's own: where the home
    folder has no such folders, Wine links them to the home folder itself,
    and the saves must write nothing there."""
    for name in ("Documents", "Pictures"):
        path = user_folder(screen, name)
        if os.path.islink(path):
            os.remove(path)  # the link alone, which wineboot made in this test's prefix
        os.makedirs(path, exist_ok=True)


def choose_in_graph_menu(screen, menu, command):
    """Chooses command in the open graph's menu with the keys: Up lights the last item, whether none or the
    first (under the pointer of a right-click) was lit, and Down goes round from there."""
    screen.key("Up", *["Down"] * (GRAPH_MENU.index(command) + 1), "Return")
    screen.wait_for_window_gone(menu)


def choose_graph_command(screen, command):
    """Opens the graph's menu with Shift+F10 and chooses command."""
    choose_in_graph_menu(screen, clipboard.open_menu(screen, screen.key, "shift+F10")[0], command)


def save_through_dialog(screen, command, name):
    """command (Save graph, Save data) from the graph's menu, name typed into
    its dialog and Enter; returns once the dialog has gone."""
    choose_graph_command(screen, command)
    dialog = screen.wait_for_window(f"^{command}$")
    screen.x("xdotool", "windowfocus", "--sync", str(dialog))
    # The dialog opens with the suggested name selected in its name box.
    screen.key("ctrl+a")
    screen.x("xdotool", "type", "--delay", "5", name)
    screen.key("Return")
    screen.wait_for_window_gone(dialog)
    log(f"{command}: typed {name!r} into the dialog and pressed Enter")


def saved_file(screen, checks, folder, name, what):
    """The bytes of the file the dialog saved as name in folder, None when it is not there."""
    path = os.path.join(folder, name)
    try:
        poll(f"{name} in {folder}", lambda: os.path.exists(path))
    except Failure:
        pass
    if not checks.check(os.path.exists(path), f"{what}: the dialog saved {name} in {os.path.basename(folder)}",
                        f"the folder holds {sorted(os.listdir(folder))}"):
        return None
    with open(path, "rb") as f:
        return f.read()


def csv_problems(data, separator, copied):
    """How a saved CSV file differs from a table Excel opens under the given
    list separator holding the cells Copy data copied; empty when it does not."""
    bom = b"\xef\xbb\xbf"
    if not data.startswith(bom):
        return [f"it starts with {data[:3]!r}, not the UTF-8 byte-order mark"]
    body = data[len(bom):]
    problems = []
    bare = body.replace(b"\r\n", b"")
    if b"\n" in bare or b"\r" in bare or not body.endswith(b"\r\n"):
        problems.append("not every line ends with CR LF")
    rows = list(csv.reader(io.StringIO(body.decode("utf-8"), newline=""), delimiter=separator))
    expected = [row.split("\t") for row in copied.replace("\r\n", "\n").split("\n")[:-1]]
    if len(rows) != len(expected):
        problems.append(f"{len(rows)} rows, Copy data copied {len(expected)}")
    wrong = [i for i, (row, copy) in enumerate(zip(rows, expected)) if row != copy]
    if wrong:
        i = wrong[0]
        problems.append(f"{len(wrong)} rows split by {separator!r} differ from Copy data's, first row {i}: "
                        f"{rows[i]} instead of {expected[i]}")
    return problems


def check_png(screen, checks, data, what):
    """A saved PNG against the picture Copy graph puts on the clipboard next."""
    screen.key("ctrl+shift+c")
    clipboard.wait_for_targets(screen, "the picture on the clipboard", lambda t: "image/png" in t)
    copied = clipboard.picture_of(clipboard.clipboard_bytes(screen, "image/png"), "image/png")
    saved = clipboard.picture_of(data, "image/png")
    checks.check((saved.width, saved.height) == (copied.width, copied.height)
                 and clipboard.rgb_of(saved, 0, 0, saved.width, saved.height)
                 == clipboard.rgb_of(copied, 0, 0, copied.width, copied.height),
                 f"{what}: the PNG is the picture Copy graph copies",
                 f"it is {saved.width} × {saved.height}, the copy {copied.width} × {copied.height}, and differs")


def check_saves(screen, checks, exe):
    """Save data and Save graph through Windows' own save dialog, with a curve drawn: the first dialog of
    a run opens in Documents for the numbers, in Pictures for the picture, later ones in the folder last
    saved in."""
    documents, pictures = user_folder(screen, "Documents"), user_folder(screen, "Pictures")
    screen.key("ctrl+shift+d")
    copied = poll("the numbers on the clipboard",
                  lambda: (lambda t: t if t and t.startswith("Colour") else None)(screen.clipboard()))

    save_through_dialog(screen, "Save data", "spring lesson.csv")
    data = saved_file(screen, checks, documents, "spring lesson.csv", "Save data, the run's first save")
    if data is not None:
        checks.none_of(f"Save data: UTF-8 with its mark, CR LF, the cells of Copy data split by the list "
                       f"separator {LIST_SEPARATOR!r} of the regional settings",
                       csv_problems(data, LIST_SEPARATOR, copied))

    save_through_dialog(screen, "Save graph", "spring lesson.png")
    data = saved_file(screen, checks, documents, "spring lesson.png", "Save graph after Save data")
    if data is not None:
        check_png(screen, checks, data, "Save graph after Save data")

    # A fresh run's Save graph starts in Pictures.
    screen.end_program()
    screen.start_windows_program(exe)
    screen.wait_for_main_window()
    for edit, text in INPUTS:
        screen.enter(edit, text)
    draw_graph(screen)
    save_through_dialog(screen, "Save graph", "spring.png")
    data = saved_file(screen, checks, pictures, "spring.png", "Save graph, the run's first save")
    if data is not None:
        check_png(screen, checks, data, "Save graph, the run's first save")


def change_symbols_while_running(screen, checks, exe):
    """The regional symbols changed and announced while the program runs, then a fresh start."""
    screen.wine(screen.symbols_helper, ",", ".")
    # Wine shows a running process the symbols of its own last SetLocaleInfo
    # only, so quivella.exe still reads a point once it has answered the
    # announcement; Windows would give it the comma. It must go on working.
    calculate(screen, checks, INPUTS, RESULTS, "after the announcement of a comma, the running program")
    screen.end_program()
    screen.start_windows_program(exe)
    screen.wait_for_main_window()
    calculate(screen, checks, GERMAN_INPUTS, GERMAN_RESULTS, "started afresh with the comma of the regional settings")
    screen.end_program()
    # The prefix keeps the settings; the checks after this one read points.
    screen.wine(screen.symbols_helper, ".", ",")


def main():
    if len(sys.argv) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    zip_path, native, wine_run, symbols_helper, work, clipboard_formats = sys.argv[1:]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(os.path.join(work, "unzipped"))
    exe = os.path.join(work, "unzipped", "Quivella", "quivella.exe")
    wine_run = os.path.abspath(wine_run)
    screen = Screen(native, wine_run, work, os.path.abspath(symbols_helper))
    screen.clipboard_formats = os.path.abspath(clipboard_formats)

    def at_design_screen(checks):
        problem = screen.start_xvfb()
        if problem:
            raise Failure(f"no X server ({problem}); scripts/install-deps.sh installs Xvfb")
        log(f"Xvfb on display {screen.display}")
        screen.wine("wineboot", "--init")
        register_pdf_viewer(screen)
        make_user_folders(screen)
        screen.wine(screen.symbols_helper, ".", ",", LIST_SEPARATOR)
        screen.reference = {dpi: linux_graph(screen, dpi) for dpi in (96, 120)}
        run(screen, checks, exe)

    codes = [run_test(screen, at_design_screen, os.path.join(work, "failure.png"))]
    # Each small screen is an X server of its own.
    for size, dpi in SMALL_SCREENS:
        small = Screen(native, wine_run, work)
        codes.append(run_test(small, lambda checks: check_small_screen(small, checks, exe, size, dpi),
                              os.path.join(work, f"failure-{size}.png")))
    return max(codes)


if __name__ == "__main__":
    sys.exit(main())
