# SPDX-License-Identifier: GPL-3.0-or-later
"""Headless Chromium driven through its DevTools protocol, for the browser
build's end-to-end test and benchmark; and a private web server on the
loopback address for the folder of the download.

Chromium speaks the protocol over a pipe of its own (--remote-debugging-pipe:
it reads commands from fd 3 and writes answers and events to fd 4, each a
JSON text ending in a NUL byte), so no port is opened and no client library
is needed.
"""

import base64
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from session import Failure, Screenshot, die_with_parent

TIMEOUT = 30.0  # seconds for any one thing the page has to do; a load of the program takes a few


class Server:
    """python3 -m http.server for one folder on 127.0.0.1, on a port the kernel picks, until stop()."""

    def __init__(self, folder):
        self.folder = folder
        # The server prints the port it bound to; port 0 makes the kernel choose a free one.
        self.process = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, "0"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        line = self.process.stdout.readline().decode(errors="replace")
        # "Serving HTTP on 127.0.0.1 port 41233 (http://127.0.0.1:41233/) ..."
        words = line.split()
        if "port" not in words:
            self.stop()
            raise Failure(f"the web server for {folder} did not start: {line!r}")
        self.port = int(words[words.index("port") + 1])
        self.url = f"http://127.0.0.1:{self.port}/"
        # Its request log would fill the pipe; nobody reads it.
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for _ in self.process.stdout:
            pass

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("chromium is not installed (scripts/install-deps.sh --web installs it)")


def _high_fd(fd):
    """fd moved to a number of 10 or more, closed on exec."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    """One headless Chromium with a fresh profile. ratio is the screen's device pixel ratio; language the
    browser's language (its interface and Accept-Language)."""

    def __init__(self, ratio=1, language="en-US", size=(1600, 1000)):
        self.profile = tempfile.mkdtemp(prefix="quivella-chromium-")
        self.next_id = 0
        self.answers = {}
        self.events = []
        self.cond = threading.Condition()
        self.closed = False
        commands_read, self.commands = os.pipe()
        self.answers_pipe, answers_write = os.pipe()
        # Above the fds 3 and 4 that the child's ends are moved to, which they might otherwise be.
        commands_read, answers_write = (_high_fd(fd) for fd in (commands_read, answers_write))
        arguments = [
            find_chromium(), "--headless", "--remote-debugging-pipe", f"--user-data-dir={self.profile}",
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--password-store=basic", "--use-mock-keychain",
            # A busy machine must not slow the page's timers or skip its frames.
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
            f"--force-device-scale-factor={ratio}", f"--window-size={size[0]},{size[1]}",
            f"--lang={language}", f"--accept-lang={language}",
            # Text is laid out by Qt inside the program; the page's own text and the screenshots' colours
            # must not depend on the machine's settings.
            "--force-color-profile=srgb", "--disable-lcd-text", "about:blank"]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root, as CI does.
            arguments.insert(1, "--no-sandbox")
        self.log_path = os.path.join(self.profile, "chromium.log")
        chromium_log = open(self.log_path, "wb")
        env = dict(os.environ, LANGUAGE=language.replace("-", "_"), LANG="C.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)

        def child():
            # The pipes at the fds Chromium reads and writes; dup2 leaves them open across exec, and
            # Python's own fds are all closed on exec (PEP 446).
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)
            die_with_parent()

        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=chromium_log,
                                        stderr=chromium_log, close_fds=False, preexec_fn=child, env=env)
        chromium_log.close()
        os.close(commands_read)
        os.close(answers_write)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.version = self.call("Browser.getVersion")["product"]

    def _read(self):
        buffer = b""
        with os.fdopen(self.answers_pipe, "rb", buffering=0) as pipe:
            while True:
                chunk = pipe.read(1 << 16)
                if not chunk:
                    break
                buffer += chunk
                *messages, buffer = buffer.split(b"\0")
                with self.cond:
                    for text in messages:
                        message = json.loads(text)
                        if "id" in message:
                            self.answers[message["id"]] = message
                        else:
                            self.events.append(message)
                    self.cond.notify_all()
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def output(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def call(self, method, session=None, timeout=TIMEOUT, **params):
        """Sends one command (to a page's session, or to the browser) and returns its result."""
        with self.cond:
            self.next_id += 1
            number = self.next_id
        message = {"id": number, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        answer = self._wait(lambda: self.answers.pop(number, None), timeout,
                            lambda: f"chromium ended during {method}:\n{self.output()[-3000:]}",
                            f"chromium did not answer {method} within {timeout:g} s")
        if "error" in answer:
            raise Failure(f"chromium refused {method}: {answer['error'].get('message')}")
        return answer.get("result", {})

    def take_event(self, name, condition=lambda params: True, session=None, timeout=TIMEOUT, what=None):
        """Waits for and removes the first event called name whose params satisfy condition."""
        def take():
            for i, event in enumerate(self.events):
                if event["method"] == name and (session is None or event.get("sessionId") == session) \
                        and condition(event.get("params", {})):
                    return self.events.pop(i)["params"]
            return None

        return self._wait(take, timeout, lambda: f"chromium ended while waiting for {what or name}",
                          f"timed out after {timeout:g} s waiting for {what or name}")

    def taken_events(self, name, session=None):
        """Removes and returns the params of every event called name that has arrived by now."""
        found = []
        while True:
            try:
                found.append(self.take_event(name, session=session, timeout=0.01))
            except Failure:
                return found

    def _wait(self, take, timeout, ended, late):
        """The first value other than None that take() gives, tried under the lock each time the reader brings
        something. A Failure when Chromium ends first (saying ended()) or timeout seconds go by (saying late)."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                found = take()
                if found is not None:
                    return found
                remaining = deadline - time.monotonic()
                if self.closed:
                    raise Failure(ended())
                if remaining <= 0:
                    raise Failure(late)
                self.cond.wait(remaining)

    def drop_events(self, name):
        with self.cond:
            self.events = [event for event in self.events if event["method"] != name]

    def new_page(self, url=None):
        """A new tab, attached; with url, navigated there and loaded."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        page = Page(self, target)
        if url:
            page.open(url)
        return page

    def watch_targets(self):
        """From now on the browser reports targets (tabs) that are made: Target.targetCreated events."""
        self.call("Target.setDiscoverTargets", discover=True)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.call("Browser.close", timeout=5)
                self.process.wait(timeout=5)
            except (Failure, subprocess.TimeoutExpired):
                self.process.send_signal(signal.SIGKILL)
                self.process.wait()
        try:
            os.close(self.commands)
        except OSError:
            pass
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab, through a session of its own."""

    def __init__(self, browser, target):
        self.browser = browser
        self.target = target
        self.session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime"):
            self.call(f"{domain}.enable")
        self.console = []

    def call(self, method, timeout=TIMEOUT, **params):
        return self.browser.call(method, session=self.session, timeout=timeout, **params)

    def open(self, url):
        self.browser.drop_events("Page.loadEventFired")
        answer = self.call("Page.navigate", url=url)
        if answer.get("errorText"):
            raise Failure(f"the page {url} could not be opened: {answer['errorText']}")
        self.browser.take_event("Page.loadEventFired", session=self.session, what=f"the page {url} to load")

    def evaluate(self, expression, timeout=TIMEOUT):
        """The value of a JavaScript expression in the page (awaited when it is a promise)."""
        answer = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True,
                           timeout=timeout)
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise Failure(f"the page failed to evaluate {expression[:80]!r}: {text}")
        return answer["result"].get("value")

    def wait_for(self, what, expression, timeout=TIMEOUT, interval=0.05):
        """The first true value of a JavaScript expression, or a Failure after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"timed out after {timeout:g} s waiting for {what}")
            time.sleep(interval)

    # input, at CSS pixels of the page

    def click(self, x, y, button="left"):
        """Moves the pointer to (x, y) and clicks there with button ("left" or "right")."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button if kind != "mouseMoved"
                      else "none", buttons=_BUTTONS[button] if kind == "mousePressed" else 0, clickCount=1)

    def key(self, key, modifiers=0):
        """Presses and releases one key by its DOM name ("Enter", "Escape", "a", "Backspace")."""
        code, text, key_code = _KEYS.get(key, (None, None, None))
        if code is None:
            if len(key) != 1:
                raise Failure(f"no key called {key!r}")
            code, text, key_code = _char_key(key)
        params = dict(key=key, code=code, windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code,
                      modifiers=modifiers)
        if text and not modifiers & ~8:
            self.call("Input.dispatchKeyEvent", type="keyDown", text=text, unmodifiedText=text, **params)
        else:
            self.call("Input.dispatchKeyEvent", type="rawKeyDown", **params)
        self.call("Input.dispatchKeyEvent", type="keyUp", **params)

    def type(self, text):
        for char in text:
            self.key(char)

    def screenshot(self):
        """The page as shown, in device pixels."""
        data = self.call("Page.captureScreenshot", format="png")["data"]
        return picture_of_png(base64.b64decode(data))

    def close(self):
        self.browser.call("Target.closeTarget", targetId=self.target)


CONTROL = 2  # the DevTools protocol's modifier bits
SHIFT = 8

_KEYS = {
    "Enter": ("Enter", "\r", 13),
    "Escape": ("Escape", None, 27),
    "Backspace": ("Backspace", None, 8),
    "Tab": ("Tab", None, 9),
    "ArrowDown": ("ArrowDown", None, 40),
    "ArrowRight": ("ArrowRight", None, 39),
    "F10": ("F10", None, 121),
    # The menu key, which asks for a context menu.
    "ContextMenu": ("ContextMenu", None, 93),
}
# The DevTools protocol's bits of the buttons held down.
_BUTTONS = {"left": 1, "right": 2}


def _char_key(char):
    if char.isalpha() and char.isascii():
        return f"Key{char.upper()}", char, ord(char.upper())
    if char.isdigit():
        return f"Digit{char}", char, ord(char)
    # The keys of a US keyboard that give these characters; the character goes as the event's text.
    named = {".": ("Period", 190), ",": ("Comma", 188), "-": ("Minus", 189), " ": ("Space", 32),
             "<": ("Comma", 188), ">": ("Period", 190), "=": ("Equal", 187), '"': ("Quote", 222),
             "/": ("Slash", 191)}
    if char not in named:
        raise Failure(f"no key for {char!r}")
    code, key_code = named[char]
    return code, char, key_code


def picture_of_png(png):
    """A PNG screenshot as the harness's Screenshot (rows of 8-bit RGB), through ImageMagick."""
    try:
        result = subprocess.run(["convert", "png:-", "-alpha", "off", "-depth", "8", "ppm:-"], input=png,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
    except FileNotFoundError:
        raise Failure("ImageMagick's convert is not installed (scripts/install-deps.sh --web installs it)") from None
    if result.returncode != 0:
        raise Failure(f"convert could not read chromium's screenshot: {result.stderr.decode(errors='replace')}")
    return Screenshot(result.stdout)
