#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs the Debian package in a pristine Debian root, runs it there and purges it.

The root is a minbase root of this machine's own release, made once by
scripts/debian-root.sh and copied afresh for every run. In the copy, the
package is installed with apt-get from the file, as a user installs it,
without recommended packages: the program must work with what it depends on.
The installed program is started as its desktop entry starts it, on a private
Xvfb, and its window and captions are checked in a screenshot: a caption
drawn in a wider face than the layout's runs into the edit beside it.
Purging must leave the file system as the install found it.

The test runs as root, or else as root of a user namespace of the caller's
(scripts/as-root.sh), where a root made by an ordinary user is owned as it
should be; where neither is possible it fails and says why.

Last, the help document is made again in the root with the build's tool,
inputs and environment, the faces it uses installed by scripts/install-deps.sh
--doc-fonts: a machine of the same release that has nothing else of the
build machine's makes the same bytes.

Usage: install_in_root.py <source folder> <package.deb> <work folder>
           --document <the build's help document> --tool <its doc tool> [--env NAME=VALUE]...
           -- <tool inputs>...
"""

import argparse
import hashlib
import os
import re
import shlex
import shutil
import stat
import sys
import time

from debian_root import check_program, copy_package, fresh_root, os_release, run_as_root, run_in_root
from session import Failure, log

# Left out of the comparison before and after, relative to the root: what
# apt and dpkg write on every run whatever the package does. Everything
# else, dpkg's database of packages and their files included, must be as
# it was.
EXCLUDED = (
    "var/cache/apt",           # package lists and downloaded packages
    "var/log",                 # apt's and dpkg's logs
)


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


def check_help_document(root, source, document, tool, environment, inputs):
    """The build's doc tool, run in the root with the build's inputs and
    environment, makes the build's document. The files they name on the
    build machine (the tool, the source, the offscreen screen) are copied
    into the root at the same paths; Qt's runtime folder is one of the
    root's own."""
    shutil.copy(os.path.join(source, "scripts", "install-deps.sh"), os.path.join(root, "tmp", "install-deps.sh"))
    run_in_root(root, "sh /tmp/install-deps.sh --doc-fonts", "the help document's faces")
    command = [tool, *inputs]
    words = command + list(environment.values())
    # A word that is a file is copied whole, blanks in its path and all;
    # paths inside a word (after "=" or ":") are found by their slashes.
    named = {word for word in words if os.path.isfile(word)}
    named |= {path for word in words for path in re.findall(r"(?:^|[=:])(/[^:;,=\s]+)", word)}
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

    def install_and_purge():
        started = time.monotonic()
        root = fresh_root(source, work, os_release().get("VERSION_CODENAME", ""), "root")
        install = copy_package(root, package)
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

    return run_as_root(__file__, source, install_and_purge)


if __name__ == "__main__":
    sys.exit(main())
