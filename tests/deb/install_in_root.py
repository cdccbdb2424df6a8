#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the Debian package in a pristine Debian root, runs it there and purges it.

The root is a minbase root of this machine's own release, made once by
scripts/debian-root and copied afresh for every run. In the copy, the
package is installed with apt-get from the file, as a user installs it,
without recommended packages: the program must work with what it depends on.
The installed program is started as its desktop entry starts it, on a private
Xvfb, and its window and captions are checked in a screenshot: a caption
drawn in a wider face than the layout's runs into the edit beside it.
Purging must leave the file system as the install found it.

The test runs as root, or else as root of a user namespace of the caller's
(scripts/as-root), where a root made by an ordinary user is owned as it
should be; where neither is possible it fails and says why.

Usage: install_in_root.py <source folder> <package.deb> <work folder>
"""

import glob
import hashlib
import os
import shlex
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from drive_window import Failure, Screenshot, Session, die_with_parent, log, poll  # noqa: E402

BACKGROUND_GAP = 3  # pixels of background at least between a caption and its edit

# Captions that sit left of an edit, in client coordinates at 120 dpi: the
# caption's left and top, its height, and the left of the edit beside it.
CAPTIONS = [
    ("Initial spring stretch", 1100, 152, 25, 1264),
    ("Graph start time", 10, 762, 25, 146),
    ("Graph end time", 274, 762, 25, 406),
]

# Left out of the comparison before and after, relative to the root: what
# apt and dpkg write on every run whatever the package does. Everything
# else, dpkg's database of packages and their files included, must be as
# it was.
EXCLUDED = (
    "var/cache/apt",           # package lists and downloaded packages
    "var/log",                 # apt's and dpkg's logs
)


SCRIPTS = None  # the source tree's scripts folder, from the command line


def in_root(root, command, cwd="/", env=None, **popen):
    """Runs a shell command inside root through scripts/debian-root --run, in
    namespaces of its own that the kernel drops, with every process left in
    them, when the command ends or this script dies."""
    environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
                   "DEBIAN_FRONTEND": "noninteractive"}
    environment.update(env or {})
    argv = [os.path.join(SCRIPTS, "debian-root"), "--run", root, "/usr/bin/env", "-i",
            *(f"{key}={value}" for key, value in environment.items()),
            "/bin/sh", "-c", f"cd {shlex.quote(cwd)} && {command}"]
    return subprocess.Popen(argv, preexec_fn=die_with_parent, **popen)


def run_in_root(root, command, what, cwd="/"):
    started = time.monotonic()
    process = in_root(root, command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = process.communicate(timeout=900)[0].decode(errors="replace")
    if process.returncode != 0:
        raise Failure(f"{what} failed ({process.returncode}):\n{output[-4000:]}")
    log(f"{what}: {time.monotonic() - started:.1f} s")
    return output


def listing(root):
    """Every file of the root but the excluded ones: type and mode, owner,
    size, link target and a digest of the contents."""
    entries = {}
    for top, dirs, files in os.walk(root):
        relative_top = os.path.relpath(top, root)
        if relative_top == "proc":
            dirs[:] = []
            continue
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(top, name)
            relative = os.path.normpath(os.path.join(relative_top, name))
            if any(relative == e or relative.startswith(e + "/") for e in EXCLUDED):
                if name in dirs:
                    dirs.remove(name)
                continue
            info = os.lstat(path)
            entry = (stat.filemode(info.st_mode), info.st_uid, info.st_gid)
            if stat.S_ISLNK(info.st_mode):
                entry += (os.readlink(path),)
            elif stat.S_ISREG(info.st_mode):
                digest = hashlib.sha1()
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        digest.update(block)
                entry += (info.st_size, digest.hexdigest())
            elif stat.S_ISCHR(info.st_mode) or stat.S_ISBLK(info.st_mode):
                entry += (info.st_rdev,)
            entries[relative] = entry
    return entries


def compare(before, after):
    problems = []
    for path in sorted(before.keys() - after.keys()):
        problems.append(f"removed: /{path} {before[path][:3]}")
    for path in sorted(after.keys() - before.keys()):
        problems.append(f"left behind: /{path} {after[path][:3]}")
    for path in sorted(before.keys() & after.keys()):
        if before[path] != after[path]:
            problems.append(f"changed: /{path} {before[path]} -> {after[path]}")
    return problems


def desktop_entry(root, package):
    """The package's desktop entry, as key=value pairs of its [Desktop Entry] group."""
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
    return values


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
        session.start_display(("xdotool", "xwd"))
        session.start_program()
        session.find_main_window()
        client = session.client

        # Wait for the first frame: the graph's frame drawn in black.
        def drawn():
            shot = Screenshot(session.x("xwd", "-root", "-silent").stdout)
            return shot if shot.at(client[0] + 10, client[1] + 60) == (0, 0, 0) else None

        shot = poll("the window to be drawn", drawn)
        for caption in CAPTIONS:
            check_caption(shot, client, caption)
    finally:
        session.stop()
    if session.app is not None:
        session.app.wait(timeout=30)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    global SCRIPTS
    source, package, work = (os.path.realpath(arg) for arg in sys.argv[1:])
    SCRIPTS = os.path.join(source, "scripts")
    if os.geteuid() != 0:
        # Copying, comparing and removing the root takes its owners' rights.
        as_root = os.path.join(SCRIPTS, "as-root")
        probe = subprocess.run([as_root, "true"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if probe.returncode != 0:
            log("FAIL: installing the package in a Debian root needs root or a user namespace: "
                + probe.stdout.decode(errors="replace").strip())
            return 1
        os.execv(as_root, [as_root, sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    try:
        with open("/etc/os-release") as f:
            release = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        suite = release.get("VERSION_CODENAME", "").strip('"')
        started = time.monotonic()
        pristine = os.path.join(work, f"root-{suite}")
        result = subprocess.run([os.path.join(SCRIPTS, "debian-root"), suite, pristine],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            raise Failure(f"scripts/debian-root failed:\n{result.stdout.decode(errors='replace')}")
        log(f"Debian root of {suite}: {time.monotonic() - started:.1f} s")

        root = os.path.join(work, "root")
        shutil.rmtree(root, ignore_errors=True)
        subprocess.run(["cp", "-a", pristine, root], check=True)
        # A root made without package lists fetches them first.
        if not glob.glob(os.path.join(root, "var/lib/apt/lists/*_Packages*")):
            run_in_root(root, "apt-get update -q", "package lists")
        name = os.path.basename(package)
        shutil.copy(package, os.path.join(root, "tmp", name))
        install = f"apt-get install -y -q --no-install-recommends ./{shlex.quote(name)}"
        purge = "apt-get purge -y -q quivella"

        # The first install brings the dependencies and the first purge
        # leaves them; the second install and purge then show exactly what
        # the package itself does to the system.
        run_in_root(root, install, "first install, with the dependencies", cwd="/tmp")
        run_in_root(root, purge, "purge")
        before = listing(root)
        run_in_root(root, install, "install", cwd="/tmp")
        check_program(root)
        shutil.rmtree(os.path.join(root, "tmp", "quivella-home"), ignore_errors=True)
        shutil.rmtree(os.path.join(root, "tmp", "quivella-runtime"), ignore_errors=True)
        run_in_root(root, purge, "purge")
        problems = compare(before, listing(root))
        if problems:
            raise Failure("the file system after the purge differs from before the install:\n  "
                          + "\n  ".join(problems[:40]))
        log(f"purge left the file system as before the install ({len(before)} entries compared)")
        log(f"total: {time.monotonic() - started:.1f} s")
    except (Failure, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        log(f"FAIL: {error}")
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
