# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows program under Wine, for the end-to-end tests of the Windows
downloads: one private X server with either quivella.exe under Wine or the
Linux build on it, at a density of the test's choice (Wine's LogPixels), and
the controls found at their places at that density.
"""

import os
import subprocess
import time

import session as x11
from session import Failure, log, poll
from stored_layout import DESIGN_DPI

TITLE = "^Physics of springs$"
STARTUP_TIMEOUT = 60.0  # Wine starts its services with the first program


def scaled(value, dpi):
    """A layout measure at another density, to the nearest pixel (halves away from zero)."""
    return int(value * dpi / DESIGN_DPI + 0.5)


class Screen(x11.Session):
    """The X server, and the one program on it, Linux or Windows, at a given density."""

    # Windows keeps a window within the screen: room for the layout at 144 dpi.
    screen_size = "1920x1200x24"

    def __init__(self, native, wine_run, work, symbols_helper=None):
        super().__init__(native)
        self.wine_run = wine_run
        self.symbols_helper = symbols_helper
        self.prefix = os.path.join(work, "prefix")
        self.dpi = DESIGN_DPI

    # Wine

    def wine(self, *args, check=True, locale="en_US.UTF-8", env=None):
        """The program run to its end; env: variables to add to its environment."""
        extra = env or {}
        # wine-run.sh keeps a prefix of its own for each locale.
        env = {key: value for key, value in os.environ.items() if not key.startswith("LC_")}
        env["LANG"] = locale
        env.update(extra)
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

    def start_windows_program(self, exe, locale="en_US.UTF-8", folder=None):
        env = {key: value for key, value in os.environ.items() if not key.startswith(("QT_", "LC_"))}
        env.update(DISPLAY=self.display, LANG=locale, WINEPREFIX=self.prefix)
        self.app_log = open(os.path.join(self.temp, "quivella.log"), "wb")
        # Explorer starts a program in its own folder, and so does the test
        # unless it starts it as a shortcut would, in the shortcut's folder.
        self.app = subprocess.Popen([self.wine_run, self.prefix, exe], cwd=folder or os.path.dirname(exe), env=env,
                                    stdin=subprocess.DEVNULL, stdout=self.app_log, stderr=subprocess.STDOUT,
                                    preexec_fn=x11.die_with_parent)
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
                                    preexec_fn=x11.die_with_parent)
        self.windows = False

    def program_windows(self):
        # Wine's windows carry the executable's name as their class.
        name = "quivella.exe" if self.windows else "quivella"
        result = self.x("xdotool", "search", "--onlyvisible", "--class", name, check=False)
        return [int(w) for w in result.stdout.split()]

    def wait_for_main_window(self):
        deadline = STARTUP_TIMEOUT if self.windows else x11.TIMEOUT
        main = poll("the main window", lambda: self.check_running() or self.visible_windows(TITLE), deadline)[0]
        x, y, width, height = self.geometry(main)
        self.window = (x, y)
        # The client area begins where the graph's frame shows that it does:
        # the first row that is black near both ends of the frame's top line.
        # One column alone may meet a caption's black letters above it, or
        # another control's, depending on the density.
        left, top = self.rect(x11.IMAGE_POS)
        columns = [x + left + scaled(offset, self.dpi) for offset in (100, x11.IMAGE_SIZE[0] - 100)]

        def frame_top(shot):
            rows = [r for r in range(y, y + top + scaled(40, self.dpi))
                    if all(shot.at(column, r) == x11.BLACK for column in columns)]
            return rows[0] if rows else None

        self.client = (x, x11.poll_shot(self, "the graph's frame", frame_top) and
                       frame_top(self.screenshot()) - top)
        menu, client_height = self.client[1] - y, y + height - self.client[1]
        log(f"  {'quivella.exe' if self.windows else 'quivella'} at {self.dpi} dpi: window at ({x}, {y}), "
            f"client area {width} × {client_height} below a menu bar of {menu} pixels")
        if client_height != scaled(x11.CLIENT_SIZE[1], self.dpi):
            raise Failure(f"the client area is {client_height} high, expected {scaled(x11.CLIENT_SIZE[1], self.dpi)}")
        return main, width

    def stop(self):
        try:
            if self.app is not None:
                self.end_program()
        finally:
            super().stop()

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
        self.app.wait(timeout=x11.TIMEOUT)

    # the controls at the current density

    def rect(self, rect):
        return tuple(scaled(v, self.dpi) for v in rect)

    def click_control(self, rect):
        left, top, width, height = self.rect(rect)
        self.click(self.client[0] + left + width // 2, self.client[1] + top + height // 2)

    def picture_pixel(self, shot, x, y):
        left, top = self.rect(x11.IMAGE_POS)
        return shot.at(self.client[0] + left + x, self.client[1] + top + y)

    def picture_rows(self, shot):
        left, top = self.rect(x11.IMAGE_POS)
        width, height = self.rect(x11.IMAGE_SIZE)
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
