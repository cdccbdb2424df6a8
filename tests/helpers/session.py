# SPDX-License-Identifier: GPL-3.0-or-later
"""The tools the end-to-end tests share: a private X server with the program
on it, driven by mouse and keyboard through xdotool and looked at in
screenshots that ImageMagick's import takes; waiting with a deadline; the
failure that ends a test.

Without a window manager a window sits exactly where it asks to be, so every
control of the main window is found at its place in the stored layout.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

# The stored layout, in client coordinates at the design density.
from stored_layout import BUTTONS, CLIENT_SIZE, EDITS, IMAGE_POS, IMAGE_SIZE, WINDOW_POS

TITLE = "Physics of springs"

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



class Screenshot:
    """A picture of the screen or of one window, as ImageMagick's import takes it: rows of 8-bit RGB."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        if not header:
            raise Failure(f"import gave no 8-bit RGB picture: {ppm[:40]!r}")
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = ppm[header.end():]
        self.ppm = ppm
        if len(self.pixels) != 3 * self.width * self.height:
            raise Failure(f"import gave {len(self.pixels)} bytes for {self.width} × {self.height} pixels")

    def at(self, x, y):
        """RGB of the pixel (x, y)."""
        offset = 3 * (y * self.width + x)
        return tuple(self.pixels[offset:offset + 3])

    def rows(self, left, top, width, height):
        """The raw bytes of a rectangle, row by row, for exact comparisons."""
        return [self.pixels[3 * ((top + r) * self.width + left):3 * ((top + r) * self.width + left + width)]
                for r in range(height)]

    def colours(self, rows):
        """The set of RGB colours in rows of raw pixels."""
        pixels = set()
        for row in rows:
            pixels.update(zip(row[0::3], row[1::3], row[2::3]))
        return pixels

    def save_png(self, path, left, top, width, height):
        subprocess.run(["convert", "ppm:-", "-crop", f"{width}x{height}+{left}+{top}", "+repage", f"png:{path}"],
                       input=self.ppm, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True,
                       timeout=TIMEOUT)


def die_with_parent():
    """In a child before exec: the kernel kills it when this script dies, even by SIGKILL."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


# --- the session: X server, program, input ----------------------------------

class Session:
    screen_size = "1600x1000x24"
    dpi = None  # the X server's density, and the program's; None: Xvfb's own, and 120 for the program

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
                 *(["-dpi", str(self.dpi)] if self.dpi else []), "-nolisten", "tcp", "-noreset"],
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
            raise Failure(f"no X server for the end-to-end test ({problem}); scripts/install-deps.sh installs Xvfb")
        for tool in tools:
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (scripts/install-deps.sh installs it)")

    def start_window_manager(self, command="openbox"):
        """Starts a window manager on the X server, with a home of its own, and waits until it manages
        windows (it names itself on the root window). Returns its process; it ends with the server."""
        if shutil.which(command) is None:
            raise Failure(f"{command} is not installed (scripts/install-deps.sh installs it)")
        home = os.path.join(self.temp, "wm-home")
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, DISPLAY=self.display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        env.pop("WAYLAND_DISPLAY", None)
        with open(os.path.join(self.temp, "wm.log"), "wb") as wm_log:
            manager = subprocess.Popen([command], env=env, stdin=subprocess.DEVNULL, stdout=wm_log,
                                       stderr=wm_log, preexec_fn=die_with_parent)

        def managing():
            if manager.poll() is not None:
                with open(os.path.join(self.temp, "wm.log"), errors="replace") as f:
                    raise Failure(f"{command} ended at start with {manager.returncode}:\n{f.read()}")
            root = self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout
            return b"window id" in root

        poll(f"{command} to manage the screen", managing)
        return manager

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
        """Runs an X client (xdotool, import) on our display and returns its output."""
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
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", QT_FONT_DPI=str(self.dpi or 120), XDG_RUNTIME_DIR=runtime,
                   LC_ALL=locale, LANG=locale)
        # For a build with sanitizers: what libraries keep to the end is theirs.
        # The sanitizers split their options at spaces and colons, except in
        # a quoted value.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                     f'suppressions="{suppressions}"', "print_suppressions=0"]))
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

    def paste(self, edit, text):
        """Replaces the text of an edit with text pasted from the X clipboard, as a person pastes many lines."""
        # xclip stays behind to serve the clipboard until the X server ends;
        # it must not hold a pipe that run() would wait on.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(),
                       env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIMEOUT, check=True)
        self.click_control(EDITS[edit])
        self.key("ctrl+a")
        self.key("ctrl+v")

    def clipboard(self):
        result = self.x("xclip", "-o", "-selection", "clipboard", check=False)
        return result.stdout.decode(errors="replace") if result.returncode == 0 else None

    def text_of(self, edit, expected):
        """An edit's text, copied through the clipboard as a person would: expected as soon as it reads so,
        else what it read when the wait ran out."""
        self.click_control(EDITS[edit])
        self.key("ctrl+a")
        self.key("ctrl+c")
        seen = [None]

        def copied():
            seen.append(self.clipboard())
            return seen[-1] == expected

        try:
            poll(f"{edit} to read {expected!r}", copied)
        except Failure:
            pass
        return seen[-1]

    def read_text(self, edit, expected):
        """Copies an edit's text through the clipboard, as a person would; fails unless it is expected."""
        read = self.text_of(edit, expected)
        if read != expected:
            raise Failure(f"{edit} reads {read!r}, expected {expected!r}")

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
             lambda: self.screenshot(menu).at(width // 2, height // 2) != BLACK)
        # Items share the popup's height evenly but for a few pixels of frame.
        self.click(x + width // 2, y + (2 * item + 1) * height // (2 * item_count))

    # screenshots

    def screenshot(self, window="root"):
        """The whole screen, or one window by its id."""
        return Screenshot(self.x("import", "-silent", "-window", str(window), "-depth", "8", "ppm:-").stdout)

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

    def report_failure(self, picture=None):
        """After a failure: what the program printed, and a picture of the screen at picture (a .png path)."""
        if self.app is not None:
            output = self.program_output()
            if output:
                log("the program said:\n" + output)
        if picture and self.display and self.xvfb is not None and self.xvfb.poll() is None:
            try:
                shot = self.screenshot()
                shot.save_png(picture, 0, 0, shot.width, shot.height)
                log(f"screen at the failure: {picture}")
            except (Failure, subprocess.SubprocessError, OSError) as error:  # the report matters more
                log(f"(no picture of the screen: {error})")

    def stop(self):
        # Xvfb is asked to end (TERM), and waited for, so that it removes its
        # display's socket and lock file, which a KILL leaves behind.
        for process in (self.app, self.xvfb):
            if process is not None and process.poll() is None:
                if process is self.xvfb:
                    process.terminate()
                else:
                    process.kill()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.temp, ignore_errors=True)


def poll_shot(session, what, predicate):
    """Takes screenshots until predicate(shot) holds and returns that screenshot."""
    def attempt():
        shot = session.screenshot()
        return shot if predicate(shot) else None
    return poll(what, attempt)


def wait_for_new_picture(session, what, previous):
    """The screenshot once the graph differs from previous rows and has settled (two screenshots agree)."""
    last = [None]

    def settled(shot):
        rows = session.picture_rows(shot)
        done = rows != previous and rows == last[0]
        last[0] = rows
        return done

    return poll_shot(session, what, settled)
