#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real quivella.exe from the zip under Wine on a private X server.

Unpacks the zip, makes a fresh Wine prefix, starts Xvfb and runs the program
from its own folder as Explorer would, at 96 and at 120 dpi (Wine's
LogPixels), and checks its size at 144 dpi too. It types into the edits,
clicks Calculate and reads the results back through the clipboard, draws a
curve and compares the graph pixel for pixel with the Linux build's on the
same screen, copies the texts of the "Invalid parameters" box and of the
default error box, opens Help through a .pdf association the test registers,
and calculates once more under German regional settings. On screens too
small for the window at their density it checks that the window lies on the
screen, that Enter presses Draw and that F10 selects the menu bar.

Usage: drive_windows.py <zip> <native quivella> <wine-run> <work folder>
Exit code 0: passed, 1: failed.
"""

import os
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import drive_window as linux  # noqa: E402  (the Linux end-to-end test's tools)
from drive_window import Failure, log, poll  # noqa: E402

TITLE = "^Physics of springs$"
DESIGN_DPI = 120
INPUTS = (("edBlocMass", "1"), ("edSpringConstant", "1"), ("edSpringStretch0", "0.1"), ("edCalcTime", "1"))
RESULTS = (("edPeriod", "6.283"), ("edTimeConstant", "63.195"), ("edSpringStretch", "0.083"))
GERMAN_INPUTS = (("edBlocMass", "1,5"), ("edSpringConstant", "1"), ("edSpringStretch0", "0,1"), ("edCalcTime", "1"))
GERMAN_RESULTS = (("edPeriod", "7,695"), ("edTimeConstant", "77,398"), ("edSpringStretch", "0,072"))
STARTUP_TIMEOUT = 60.0  # Wine starts its services with the first program


def scaled(value, dpi):
    """A layout measure at another density, to the nearest pixel (halves away from zero)."""
    return int(value * dpi / DESIGN_DPI + 0.5)


class Screen(linux.Session):
    """The X server, and the one program on it, Linux or Windows, at a given density."""

    # Windows keeps a window within the screen: room for the layout at 144 dpi.
    screen_size = "1920x1200x24"

    def __init__(self, native, wine_run, work):
        super().__init__(native)
        self.wine_run = wine_run
        self.prefix = os.path.join(work, "prefix")
        self.dpi = DESIGN_DPI

    # Wine

    def wine(self, *args, check=True, locale="en_US.UTF-8"):
        # wine-run keeps a prefix of its own for each locale.
        env = {key: value for key, value in os.environ.items() if not key.startswith("LC_")}
        env["LANG"] = locale
        result = subprocess.run([self.wine_run, self.prefix, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=env, timeout=STARTUP_TIMEOUT)
        if check and result.returncode != 0:
            raise Failure(f"wine {' '.join(args)} failed ({result.returncode}): "
                          f"{result.stderr.decode(errors='replace')}")
        return result

    def wait_for_wine(self):
        """Until every process of the prefixes has ended."""
        for prefix in (self.prefix, self.prefix + "-de_DE-UTF-8"):
            if os.path.isdir(prefix):
                subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=dict(os.environ, WINEPREFIX=prefix),
                               timeout=STARTUP_TIMEOUT)

    def set_dpi(self, dpi, locale="en_US.UTF-8"):
        self.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                  "/d", str(dpi), "/f", locale=locale)
        self.wait_for_wine()
        self.dpi = dpi

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    # programs

    def start_windows_program(self, exe, locale="en_US.UTF-8"):
        env = {key: value for key, value in os.environ.items() if not key.startswith(("QT_", "LC_"))}
        env.update(DISPLAY=self.display, LANG=locale, WINEPREFIX=self.prefix)
        self.app_log = open(os.path.join(self.temp, "quivella.log"), "wb")
        # Explorer starts a program in its own folder; so does the test.
        self.app = subprocess.Popen([self.wine_run, self.prefix, exe], cwd=os.path.dirname(exe), env=env,
                                    stdin=subprocess.DEVNULL, stdout=self.app_log, stderr=subprocess.STDOUT,
                                    preexec_fn=linux.die_with_parent)
        self.windows = True

    def start_linux_program(self):
        runtime = os.path.join(self.temp, "runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        env = {key: value for key, value in os.environ.items() if not key.startswith(("QT_", "LC_", "WAYLAND"))}
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", QT_FONT_DPI=str(self.dpi), XDG_RUNTIME_DIR=runtime,
                   LC_ALL="C.UTF-8", LANG="C.UTF-8")
        self.app_log = open(os.path.join(self.temp, "quivella.log"), "wb")
        self.app = subprocess.Popen([self.program], cwd=os.path.dirname(self.program), env=env,
                                    stdin=subprocess.DEVNULL, stdout=self.app_log, stderr=subprocess.STDOUT,
                                    preexec_fn=linux.die_with_parent)
        self.windows = False

    def program_windows(self):
        # Wine's windows carry the executable's name as their class.
        name = "quivella.exe" if self.windows else "quivella"
        result = self.x("xdotool", "search", "--onlyvisible", "--class", name, check=False)
        return [int(w) for w in result.stdout.split()]

    def wait_for_main_window(self):
        deadline = STARTUP_TIMEOUT if self.windows else linux.TIMEOUT
        main = poll("the main window", lambda: self.check_running() or self.visible_windows(TITLE), deadline)[0]
        x, y, width, height = self.geometry(main)
        self.window = (x, y)
        # The client area begins where the graph's frame shows that it does.
        left, top = self.rect(linux.IMAGE_POS)
        column = x + left + scaled(100, self.dpi)

        def frame_top(shot):
            rows = [r for r in range(y, y + top + scaled(40, self.dpi)) if shot.at(column, r) == linux.BLACK]
            return rows[0] if rows else None

        self.client = (x, linux.poll_shot(self, "the graph's frame", frame_top) and
                       frame_top(self.screenshot()) - top)
        menu, client_height = self.client[1] - y, y + height - self.client[1]
        log(f"  {'quivella.exe' if self.windows else 'quivella'} at {self.dpi} dpi: window at ({x}, {y}), "
            f"client area {width} × {client_height} below a menu bar of {menu} pixels")
        if client_height != scaled(linux.CLIENT_SIZE[1], self.dpi):
            raise Failure(f"the client area is {client_height} high, expected {scaled(linux.CLIENT_SIZE[1], self.dpi)}")
        return main, width

    def end_program(self):
        if self.windows:
            # The program runs as a child of the process started here; ending
            # the prefix's processes ends it.
            for prefix in (self.prefix, self.prefix + "-de_DE-UTF-8"):
                subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                               stderr=subprocess.DEVNULL)
            self.wait_for_wine()
        else:
            self.app.terminate()
        self.app.wait(timeout=linux.TIMEOUT)

    # the controls at the current density

    def rect(self, rect):
        return tuple(scaled(v, self.dpi) for v in rect)

    def click_control(self, rect):
        left, top, width, height = self.rect(rect)
        self.click(self.client[0] + left + width // 2, self.client[1] + top + height // 2)

    def picture_pixel(self, shot, x, y):
        left, top = self.rect(linux.IMAGE_POS)
        return shot.at(self.client[0] + left + x, self.client[1] + top + y)

    def picture_rows(self, shot):
        left, top = self.rect(linux.IMAGE_POS)
        width, height = self.rect(linux.IMAGE_SIZE)
        return shot.rows(self.client[0] + left, self.client[1] + top, width, height)

    def copy_box(self, title):
        """The text Ctrl+C copies from the modal box with this title; closes the box with Return."""
        box = poll(f'the box "{title}"', lambda: self.check_running() or self.visible_windows(title))[0]
        self.x("xdotool", "windowfocus", "--sync", str(box))
        self.x("xdotool", "key", "--window", str(box), "ctrl+c")
        text = poll(f'the text of "{title}" on the clipboard',
                    lambda: (lambda t: t if t and title.strip("^$") in t else None)(self.clipboard()))
        self.key("Return")
        self.wait_for_window_gone(box)
        return text.replace("\r\n", "\n")


def calculate(screen, inputs, results):
    for edit, text in inputs:
        screen.enter(edit, text)
    screen.press("btCalc")
    for edit, text in results:
        screen.read_text(edit, text)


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


def check_window(screen, exe, dpi, reference_rows):
    screen.set_dpi(dpi)
    screen.start_windows_program(exe)
    main, width = screen.wait_for_main_window()
    if width != scaled(linux.CLIENT_SIZE[0], dpi):
        raise Failure(f"at {dpi} dpi the window is {width} wide, expected {scaled(linux.CLIENT_SIZE[0], dpi)}")

    calculate(screen, INPUTS, RESULTS)
    log(f"{dpi} dpi: Calculate gave {', '.join(text for _, text in RESULTS)}")
    rows = draw_graph(screen)
    if rows != reference_rows:
        differing = sum(a != b for a, b in zip(rows, reference_rows))
        raise Failure(f"at {dpi} dpi the graph differs from the Linux build's in {differing} rows")
    log(f"{dpi} dpi: the graph after Draw is pixel for pixel the Linux build's")
    target = os.environ.get("QUIVELLA_SAVE_SCREENSHOT_DIR")
    if target:
        x, y, width, height = screen.geometry(main)
        screen.screenshot().save_png(os.path.join(target, f"windows-{dpi}dpi.png"), x, y, width, height)
    return main


def run(screen, exe):
    check_window(screen, exe, 96, screen.reference[96])
    screen.end_program()

    # At 150 % the window is larger than this screen; its size still follows.
    screen.set_dpi(144)
    screen.start_windows_program(exe)
    if screen.wait_for_main_window()[1] != scaled(linux.CLIENT_SIZE[0], 144):
        raise Failure(f"at 144 dpi the window is not {scaled(linux.CLIENT_SIZE[0], 144)} wide")
    screen.end_program()

    check_window(screen, exe, 120, screen.reference[120])
    screen.enter("edBlocMass", "")
    screen.press("btCalc")
    text = screen.copy_box("^Invalid parameters$")
    if "Bloc mass missing or invalid!" not in text:
        raise Failure(f"the Invalid parameters box says {text!r}")
    screen.enter("edBlocMass", "abc")
    screen.press("btCalc")
    text = screen.copy_box("^quivella$")
    if '"abc" is an invalid float.\n\nPress OK to ignore and risk data corruption.' not in text:
        raise Failure(f"the error box says {text!r}")
    log("empty mass and abc gave the Invalid parameters box and the default error box")

    asked = open_help(screen)
    folder = screen.wine("winepath", "-w", os.path.dirname(exe)).stdout.decode().strip()
    if asked.lower() != (folder + "\\Quivella.pdf").lower():
        raise Failure(f"Help opened {asked!r}, expected Quivella.pdf in {folder!r}")
    log(f"Help asked the shell to open {asked}")
    screen.end_program()

    screen.set_dpi(120, locale="de_DE.UTF-8")
    screen.start_windows_program(exe, locale="de_DE.UTF-8")
    screen.wait_for_main_window()
    calculate(screen, GERMAN_INPUTS, GERMAN_RESULTS)
    log("under de_DE.UTF-8 Calculate read and wrote numbers with a comma")
    screen.end_program()
    return 0


# Screens smaller than the window at their density, as laptops are: at
# 150 % on 1920 x 1080 the window must move up to lie on the screen, at 125 %
# on 1366 x 768 it is laid out at the largest density at which it fits.
SMALL_SCREENS = (("1920x1080", 144), ("1366x768", 120))


def layout_density(width, dpi):
    """The whole density, at most dpi, at which the client area is width pixels wide; None if there is none."""
    return next((d for d in range(dpi, 0, -1) if scaled(linux.CLIENT_SIZE[0], d) == width), None)


def check_small_screen(native, wine_run, work, exe, size, dpi):
    screen = Screen(native, wine_run, work)
    screen.screen_size = f"{size}x24"
    screen_width, screen_height = (int(v) for v in size.split("x"))
    try:
        problem = screen.start_xvfb()
        if problem:
            raise Failure(f"no X server ({problem})")
        screen.set_dpi(dpi)
        screen.start_windows_program(exe)
        main = poll("the main window", lambda: screen.check_running() or screen.visible_windows(TITLE),
                    STARTUP_TIMEOUT)[0]
        x, y, width, height = screen.geometry(main)
        if x < 0 or y < 0 or x + width > screen_width or y + height > screen_height:
            raise Failure(f"at {dpi} dpi on {size} the window lies at ({x}, {y}), {width} × {height}, "
                          "not wholly on the screen")
        density = layout_density(width, dpi)
        if density is None:
            raise Failure(f"a client area {width} wide is the layout at no density up to {dpi}")
        screen.dpi = density
        screen.wait_for_main_window()
        log(f"{size} at {dpi} dpi: the window lies on the screen at ({x}, {y}), laid out at {density} dpi")

        # Draw, at the bottom of the window, is reached: Tab from the end
        # time's edit gives it the focus, and Enter presses it.
        for edit, text in INPUTS:
            screen.enter(edit, text)
        screen.click_control(linux.EDITS["edGraphTimeEnd"])
        shot = screen.screenshot()
        before = screen.picture_rows(shot)
        screen.key("Tab", "Return")
        linux.wait_for_new_picture(screen, "Enter on Draw to change the graph", before)
        log(f"{size}: Tab to Draw and Enter drew the curve")

        # F10 selects the menu bar; Down opens its first menu.
        before = set(screen.program_windows())
        screen.key("F10")
        screen.key("Down")
        poll("F10 and Down to open the File menu",
             lambda: screen.check_running() or [w for w in screen.program_windows() if w not in before])
        screen.key("Escape", "Escape")
        log(f"{size}: F10 and Down opened the File menu")
    finally:
        if screen.app is not None:
            screen.end_program()
        screen.stop()


def open_help(screen):
    """Help > Help; returns the file the shell was asked to open."""
    opened = screen.drive_c("opened.txt")
    if os.path.exists(opened):
        os.remove(opened)
    # The menu opens at a click on its title; Down and Return choose its first item.
    # The click waits for the pointer to move, and an earlier Help may have
    # left it on the title.
    screen.x("xdotool", "mousemove", "0", "0")
    menu_bar = screen.client[1] - screen.window[1]
    screen.click(screen.window[0] + scaled(68, screen.dpi), screen.window[1] + menu_bar // 2)
    time.sleep(0.5)
    screen.key("Down")
    screen.key("Return")
    target = poll("Help to open a document", lambda: os.path.exists(opened) and open(opened, "rb").read())
    return target.decode("utf-16-le").lstrip("\ufeff").strip().strip('"')


def register_pdf_viewer(screen):
    """A .pdf association whose open command records the file it was given, in
    UTF-16 (cmd /u), as the console's code page cannot hold every letter."""
    screen.wine("reg", "add", r"HKCR\.pdf", "/ve", "/d", "QuivellaTest.pdf", "/f")
    screen.wine("reg", "add", r"HKCR\QuivellaTest.pdf\shell\open\command", "/ve",
                "/d", r'C:\windows\system32\cmd.exe /u /c echo %1> C:\opened.txt', "/f")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    zip_path, native, wine_run, work = sys.argv[1:]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(os.path.join(work, "unzipped"))
    exe = os.path.join(work, "unzipped", "Quivella", "quivella.exe")
    screen = Screen(native, os.path.abspath(wine_run), work)
    try:
        problem = screen.start_xvfb()
        if problem:
            raise Failure(f"no X server ({problem}); scripts/install-deps installs Xvfb")
        log(f"Xvfb on display {screen.display}")
        screen.wine("wineboot", "--init")
        register_pdf_viewer(screen)
        screen.reference = {dpi: linux_graph(screen, dpi) for dpi in (96, 120)}
        code = run(screen, exe)
        screen.stop()
        for size, dpi in SMALL_SCREENS:
            check_small_screen(native, os.path.abspath(wine_run), work, exe, size, dpi)
        log("PASS")
        return code
    except (Failure, subprocess.TimeoutExpired) as error:
        log(f"FAIL: {error}")
        if screen.app is not None:
            log("the program said:\n" + screen.program_output())
        if screen.display and screen.xvfb is not None and screen.xvfb.poll() is None:
            path = os.path.join(work, "failure.png")
            screen.screenshot().save_png(path, 0, 0, 1600, 1000)
            log(f"screen at the failure: {path}")
        return 1
    finally:
        if screen.app is not None and screen.app.poll() is None:
            screen.app.kill()
        if screen.app is not None:
            screen.end_program()
        screen.stop()


if __name__ == "__main__":
    sys.exit(main())
