#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the Debian package in a pristine Debian root, runs it there and purges it.

The root is a minbase debootstrap of this machine's own release, made once by
scripts/debian-root and copied afresh for every run. In the copy, the
package is installed with apt-get from the file, as a user installs it,
without recommended packages: the program must work with what it depends on.
The installed program is started as its desktop entry starts it, on a private
Xvfb, and its window and captions are checked in a screenshot: a caption
drawn in a wider face than the layout's runs into the edit beside it.
Purging must leave the file system as the install found it.

Last, the help document is made again in the root with the build's tool,
inputs and environment, the faces it uses installed by scripts/install-deps
--doc-fonts: a machine of the same release that has nothing else of the
build machine's makes the same bytes.

Usage: install_in_root.py <source folder> <package.deb> <work folder>
           --document <the build's help document> --tool <its doc tool> [--env NAME=VALUE]...
           -- <tool inputs>...
"""

import argparse
import glob
import hashlib
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import time

from session import Failure, Session, die_with_parent, log, poll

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


def in_root(root, command, cwd="/", env=None, **popen):
    """Runs a shell command inside root, in namespaces of its own: its /proc is
    mounted in a private mount namespace, which the kernel drops together with
    every process left in the root's PID namespace when the command ends or
    this script dies, so nothing stays mounted or running."""
    environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
                   "DEBIAN_FRONTEND": "noninteractive"}
    environment.update(env or {})
    argv = ["unshare", "--mount", "--propagation", "private", "--pid", "--fork", "--kill-child",
            f"--mount-proc={root}/proc", "chroot", root, "/usr/bin/env", "-i",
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
        session.start_display(("xdotool", "import"))
        session.start_program()
        session.find_main_window()
        client = session.client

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


def check_help_document(root, source, document, tool, environment, inputs):
    """The build's doc tool, run in the root with the build's inputs and
    environment, makes the build's document. The files they name on the
    build machine (the tool, the source, the offscreen screen) are copied
    into the root at the same paths; Qt's runtime folder is one of the
    root's own."""
    shutil.copy(os.path.join(source, "scripts", "install-deps"), os.path.join(root, "tmp", "install-deps"))
    run_in_root(root, "sh /tmp/install-deps --doc-fonts", "the help document's faces")
    command = [tool, *inputs]
    words = command + list(environment.values())
    named = {path for word in words for path in re.findall(r"(?:^|[=:])(/[^:;,=\s]+)", word)}
    for path in sorted(p for p in named if os.path.isfile(p)):
        os.makedirs(os.path.dirname(root + path), exist_ok=True)
        shutil.copy2(path, root + path)
    folder = "/tmp/quivella-doc"
    made = f"{folder}/Quivella.pdf"
    environment = dict(environment, XDG_RUNTIME_DIR=f"{folder}/runtime")
    run_in_root(root, f"mkdir -p -m 700 {folder}/runtime && exec "
                + " ".join(shlex.quote(word) for word in command + [made]), "the help document", env=environment)
    with open(document, "rb") as built, open(root + made, "rb") as again:
        if built.read() != again.read():
            raise Failure(f"the help document made in the root ({root + made}) differs from the build's ({document})")
    log(f"the help document made in the root has the build's {os.path.getsize(document)} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("source")
    parser.add_argument("package")
    parser.add_argument("work")
    parser.add_argument("--document", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    # The tool's inputs are options of their own: everything after "--".
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    arguments = parser.parse_args(argv[:split])
    arguments.inputs = argv[split + 1:]
    source, package, work = (os.path.realpath(arg) for arg in (arguments.source, arguments.package, arguments.work))
    doc_environment = dict(item.split("=", 1) for item in arguments.env)
    if os.geteuid() != 0:
        log("FAIL: installing the package in a Debian root needs root, for debootstrap and chroot: run the "
            "tests as root, as CI does, or leave this one out with ctest -LE root")
        return 1
    try:
        with open("/etc/os-release") as f:
            release = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        suite = release.get("VERSION_CODENAME", "").strip('"')
        started = time.monotonic()
        pristine = os.path.join(work, f"root-{suite}")
        result = subprocess.run([os.path.join(source, "scripts", "debian-root"), suite, pristine],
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
        check_help_document(root, source, os.path.realpath(arguments.document), os.path.realpath(arguments.tool),
                            doc_environment, arguments.inputs)
        log(f"total: {time.monotonic() - started:.1f} s")
    except (Failure, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        log(f"FAIL: {error}")
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
