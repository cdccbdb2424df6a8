# SPDX-License-Identifier: GPL-3.0-or-later
"""A minimal Debian root for the package tests: commands run inside it
through scripts/debian-root.sh --run, and the installed program started there
as its desktop entry starts it, on a private X server, with its window and
captions checked."""

import time
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

from session import Failure, Session, die_with_parent, log, poll

BACKGROUND_GAP = 3  # pixels of background at least between a caption and its edit

# Captions that sit left of an edit, in client coordinates at 120 dpi: the
# caption's left and top, its height, and the left of the edit beside it.
CAPTIONS = [
    ("Initial spring stretch", 1100, 152, 25, 1264),
    ("Graph start time", 10, 762, 25, 146),
    ("Graph end time", 274, 762, 25, 406),
]

SCRIPTS = None  # the source tree's scripts folder: use_scripts() sets it


def use_scripts(folder):
    """Makes the roots be entered through the scripts of the source tree at folder."""
    global SCRIPTS
    SCRIPTS = folder


def reexec_as_root(script):
    """Runs script again as root of a user namespace of the caller's (scripts/as-root.sh) when the caller is not
    root; returns only when the caller is root. Copying, comparing and removing a root takes its owners'
    rights."""
    if os.geteuid() == 0:
        return
    as_root = os.path.join(SCRIPTS, "as-root.sh")
    probe = subprocess.run([as_root, "true"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if probe.returncode != 0:
        raise Failure("installing the package in a Debian root needs root or a user namespace: "
                      + probe.stdout.decode(errors="replace").strip())
    os.execv(as_root, [as_root, sys.executable, os.path.abspath(script), *sys.argv[1:]])


def run_as_root(script, source, test):
    """The main of a package test: script run again as root (reexec_as_root), the roots entered through the
    scripts of the source tree at source, then test(). Logs FAIL with what went wrong, or PASS; returns the exit
    code."""
    use_scripts(os.path.join(source, "scripts"))
    try:
        reexec_as_root(script)
        test()
    except (Failure, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        log(f"FAIL: {error}")
        return 1
    log("PASS")
    return 0


def os_release(path="/etc/os-release"):
    """The fields of an os-release file, their values unquoted."""
    with open(path) as f:
        return {key: value.strip('"') for key, value in
                (line.rstrip("\n").split("=", 1) for line in f if "=" in line)}


def copy_package(root, package):
    """Copies the package file into the root's /tmp. Returns the command that installs it from there as a user
    installs a package from its file, without recommended packages, to be run with cwd="/tmp"."""
    name = os.path.basename(package)
    shutil.copy(package, os.path.join(root, "tmp", name))
    return f"apt-get install -y -q --no-install-recommends ./{shlex.quote(name)}"


def in_root(root, command, cwd="/", env=None, **popen):
    """Runs a shell command inside root through scripts/debian-root.sh --run, in
    namespaces of its own that the kernel drops, with every process left in
    them, when the command ends or this script dies."""
    environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
                   "DEBIAN_FRONTEND": "noninteractive"}
    environment.update(env or {})
    argv = [os.path.join(SCRIPTS, "debian-root.sh"), "--run", root, "/usr/bin/env", "-i",
            *(f"{key}={value}" for key, value in environment.items()),
            "/bin/sh", "-c", f"cd {shlex.quote(cwd)} && {command}"]
    return subprocess.Popen(argv, preexec_fn=die_with_parent, **popen)


def run_in_root(root, command, what, cwd="/", env=None):
    started = time.monotonic()
    process = in_root(root, command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = process.communicate(timeout=900)[0].decode(errors="replace")
    if process.returncode != 0:
        raise Failure(f"{what} failed ({process.returncode}):\n{output[-4000:]}")
    log(f"{what}: {time.monotonic() - started:.1f} s")
    return output


def desktop_entry(root, package):
    """The package's desktop entry, as key=value pairs of its [Desktop Entry] group, and under the key
    None the entry's file name."""
    with open(os.path.join(root, f"var/lib/dpkg/info/{package}.list")) as f:
        entries = [line.strip() for line in f if line.startswith("/usr/share/applications/")
                   and line.strip().endswith(".desktop")]
    if len(entries) != 1:
        raise Failure(f"the package should have one desktop entry, it has {entries}")
    values = {}
    group = None
    with open(root + entries[0], encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line:
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
    log(f"desktop entry {entries[0]}: Exec={values.get('Exec')} Path={values.get('Path')}")
    values[None] = os.path.basename(entries[0])
    return values


def window_strings(session, window, name):
    """The strings of the window's X property name, as xprop shows them; None where it has none."""
    out = session.x("xprop", "-id", str(window), name).stdout.decode(errors="replace").strip()
    if not out.startswith(f"{name}("):
        return None
    return re.findall(r'"((?:[^"\\]|\\.)*)"', out.split("=", 1)[1])


def check_window_class(root, session, window, entry):
    """The desktop finds the entry of the running window: on X11 by the class in the window's WM_CLASS,
    which the entry's StartupWMClass names, and from Qt 6.5 on (Debian 13's 6.8) by the entry's name
    that Qt writes into the window's _GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE."""
    wm_class = window_strings(session, window, "WM_CLASS")
    log(f"the window's WM_CLASS: {wm_class}")
    if not wm_class or len(wm_class) != 2:
        raise Failure(f"the window's WM_CLASS is {wm_class}, not an instance and a class")
    if entry.get("StartupWMClass") != wm_class[1]:
        raise Failure(f"the desktop entry's StartupWMClass is {entry.get('StartupWMClass')!r}, "
                      f"the window's class {wm_class[1]!r}: the desktop cannot match them")
    desktop_name = entry[None].removesuffix(".desktop")
    release = os_release(os.path.join(root, "etc", "os-release")).get("VERSION_ID", "0")
    for name in ("_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"):
        value = window_strings(session, window, name)
        log(f"the window's {name}: {value}")
        if (value is not None or int(release) >= 13) and value != [desktop_name]:
            raise Failure(f"the window's {name} is {value}, not the desktop entry's name {desktop_name!r}")


class RootSession(Session):
    """The e2e test's X session, with the program started inside the root."""

    def __init__(self, root, entry):
        super().__init__("quivella")
        self.root = root
        self.entry = entry

    def start_program(self):
        # Field codes (%f, %U, ...) stand for files or URLs given by the
        # desktop; none are given here.
        exec_line = [word for word in shlex.split(self.entry["Exec"]) if not word.startswith("%")]
        self.app_log = open(os.path.join(self.temp, "quivella.log"), "wb")
        # A session's environment: the X display, a home and a private
        # runtime folder, a UTF-8 locale, and the layout's design density so
        # that every control sits where the stored layout puts it. The home
        # and runtime folders are removed before the purge.
        self.app = in_root(
            self.root, "mkdir -m 700 -p /tmp/quivella-home /tmp/quivella-runtime && exec "
            + " ".join(shlex.quote(word) for word in exec_line),
            cwd=self.entry.get("Path", "/"),
            env={"DISPLAY": self.display, "HOME": "/tmp/quivella-home", "XDG_RUNTIME_DIR": "/tmp/quivella-runtime",
                 "LANG": "C.UTF-8", "QT_FONT_DPI": "120"},
            stdin=subprocess.DEVNULL, stdout=self.app_log, stderr=subprocess.STDOUT)


def check_caption(shot, client, caption):
    """The caption's text ends with some background before its edit begins."""
    text, left, top, height, edit_left = caption
    background = shot.at(client[0] + left - 2, client[1] + top + height // 2)
    last = None
    for x in range(left, edit_left):
        column = [shot.at(client[0] + x, client[1] + y) for y in range(top, top + height)]
        if any(sum(abs(a - b) for a, b in zip(pixel, background)) > 150 for pixel in column):
            last = x
    if last is None:
        raise Failure(f'the caption "{text}" is not shown')
    gap = edit_left - 1 - last
    if gap < BACKGROUND_GAP:
        raise Failure(f'the caption "{text}" runs into its edit: its text reaches x = {last}, the edit begins at '
                      f'{edit_left} (is the layout\'s face, Liberation Sans, installed?)')
    log(f'caption "{text}": {last - left + 1} pixels wide, {gap} pixels before its edit')


def check_program(root):
    entry = desktop_entry(root, "quivella")
    session = RootSession(root, entry)
    try:
        session.start_display(("xdotool", "import", "xprop"))
        session.start_program()
        window = session.find_main_window()[0]
        client = session.client
        check_window_class(root, session, window, entry)

        # Wait for the first frame: the graph's frame drawn in black.
        def drawn():
            shot = session.screenshot()
            return shot if shot.at(client[0] + 10, client[1] + 60) == (0, 0, 0) else None

        shot = poll("the window to be drawn", drawn)
        for caption in CAPTIONS:
            check_caption(shot, client, caption)
    finally:
        session.stop()
    if session.app is not None:
        session.app.wait(timeout=30)


def fresh_root(source, work, suite, name):
    """A copy, work/name, of a minimal root of suite kept in work by scripts/debian-root.sh, with its package
    lists fetched."""
    started = time.monotonic()
    pristine = os.path.join(work, f"root-{suite}")
    result = subprocess.run([os.path.join(source, "scripts", "debian-root.sh"), suite, pristine],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise Failure(f"scripts/debian-root.sh failed:\n{result.stdout.decode(errors='replace')}")
    log(f"Debian root of {suite}: {time.monotonic() - started:.1f} s")
    root = os.path.join(work, name)
    shutil.rmtree(root, ignore_errors=True)
    subprocess.run(["cp", "-a", pristine, root], check=True)
    # A root made without package lists fetches them first.
    if not glob.glob(os.path.join(root, "var/lib/apt/lists/*_Packages*")):
        run_in_root(root, "apt-get update -q", "package lists")
    return root
