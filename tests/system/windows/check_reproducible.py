#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows downloads are made from their sources alone: a second clone
of the same commit (with the same changes not yet committed), in another
folder whose path has a space and non-ASCII letters, built later in a build
folder of its own, under the other of Debian's usual umasks and in another
time zone, gives the same bytes for every file of dist/ and for the shipped
quivella.exe. The second build takes its host tools and help document from
the native build, as `make windows` does, and builds only the downloads.

Usage: check_reproducible.py <source folder> <first cross build> <native build>
                             <qt-cmake> <build type> <work folder> <target>...
Exit code 0: passed, 1: failed.
"""

import os
import shutil
import struct
import subprocess
import sys
import time
import zipfile

import cross_build
from report import Checks
from session import log

SHIPPED_EXE = os.path.join("dist", "Quivella", "quivella.exe")


def clone_with_changes(source, clone, log_path):
    """A clone of source's HEAD at clone, with source's working tree changes
    (changed, added and removed files) on top."""
    cross_build.run(["git", "clone", "--quiet", "--shared", "--no-checkout", source, clone], log_path)
    head = subprocess.run(["git", "-C", source, "rev-parse", "HEAD"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()
    cross_build.run(["git", "-C", clone, "checkout", "--quiet", "--detach", head], log_path)

    def listed(*args):
        out = subprocess.run(["git", "-C", source, *args], stdout=subprocess.PIPE, check=True).stdout
        return [os.fsdecode(name) for name in out.split(b"\0") if name]

    changed = listed("diff", "-z", "--name-only", "--diff-filter=d", "HEAD")
    changed += listed("ls-files", "-z", "--others", "--exclude-standard")
    for name in changed:
        os.makedirs(os.path.dirname(os.path.join(clone, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(clone, name))
    for name in listed("diff", "-z", "--name-only", "--diff-filter=D", "HEAD"):
        os.remove(os.path.join(clone, name))
    return changed


def pe_layout(data):
    """The header fields that vary between links, and the file ranges of
    the sections, of a PE file; None if it is not one."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    ranges = [("PE header: link time stamp", pe + 8, pe + 12),
              ("PE header: checksum", optional + 64, optional + 68),
              ("headers", 0, optional + optional_size + 40 * sections)]
    for i in range(sections):
        entry = optional + optional_size + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode(errors="replace")
        size, offset = struct.unpack_from("<II", data, entry + 16)
        ranges.append((f"section {name}", offset, offset + size))
    return ranges


def differing_offsets(first, second):
    size = min(len(first), len(second))
    return [i for i in range(size) if first[i] != second[i]] if first[:size] != second[:size] else []


def describe_pe(first, second):
    ranges = pe_layout(first)
    if ranges is None or pe_layout(second) != ranges or len(first) != len(second):
        return None
    counts = {}
    for offset in differing_offsets(first, second):
        where = next((name for name, start, end in ranges if start <= offset < end), "outside every section")
        counts[where] = counts.get(where, 0) + 1
    return [f"{name}: {count} bytes differ" for name, count in counts.items()]


def describe_zip(first_path, second_path):
    def entries(path):
        with zipfile.ZipFile(path) as archive:
            return [(i.filename, i.date_time, i.external_attr, i.create_system, i.extra, i.CRC, i.compress_type)
                    for i in archive.infolist()]
    try:
        first, second = entries(first_path), entries(second_path)
    except zipfile.BadZipFile as error:
        return [f"not a zip: {error}"]
    problems = []
    if [e[0] for e in first] != [e[0] for e in second]:
        problems.append(f"entries or their order differ: {[e[0] for e in first]} and {[e[0] for e in second]}")
    fields = ("time", "attributes", "system", "extra fields", "CRC of the contents", "compression")
    for a, b in zip(first, second):
        for field, x, y in zip(fields, a[1:], b[1:]):
            if x != y:
                problems.append(f"{a[0]}: {field} {x!r} and {y!r}")
    return problems or ["the entries agree; the compressed data or the archive's own fields differ"]


def describe(name, first_path, second_path):
    """Says where two files differ."""
    with open(first_path, "rb") as f:
        first = f.read()
    with open(second_path, "rb") as f:
        second = f.read()
    if name.endswith(".zip"):
        found = describe_zip(first_path, second_path)
    else:
        found = describe_pe(first, second)
    if not found:
        offsets = differing_offsets(first, second)
        found = [f"{len(first)} and {len(second)} bytes"] + (
            [f"{len(offsets)} bytes differ, the first at offset {offsets[0]}"] if offsets else [])
    return found


def compared_files(build):
    """The downloads of a build, relative to it: every file of dist/, and
    the program they ship."""
    dist = os.path.join(build, "dist")
    names = sorted(os.path.join("dist", n) for n in os.listdir(dist) if os.path.isfile(os.path.join(dist, n)))
    return names + [SHIPPED_EXE]


def main():
    if len(sys.argv) < 8:
        print(__doc__, file=sys.stderr)
        return 2
    source, first_build, native_build, qt_cmake, build_type, work = (os.path.abspath(a) if i != 4 else a
                                                                     for i, a in enumerate(sys.argv[1:7]))
    targets = sys.argv[7:]
    cross_build.require_tools("git", qt_cmake)
    top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout.strip()
    if not top or os.path.realpath(top) != os.path.realpath(source):
        raise SystemExit(f"FAIL: {source} is not a git clone: the test makes a second clone of its commit")

    shutil.rmtree(work, ignore_errors=True)
    clone = os.path.join(work, "Zweite Mappe für Physik", "quivella")
    os.makedirs(os.path.dirname(clone))
    log_path = os.path.join(work, "build.log")
    started = time.monotonic()
    changed = clone_with_changes(source, clone, log_path)
    if changed:
        log(f"the working tree's {len(changed)} changed or new files go into the second clone too")

    env = cross_build.build_environment(TZ="Pacific/Kiritimati")
    other_umask = 0o002 if os.umask(0o022) == 0o022 else 0o022
    os.umask(other_umask)
    second_build = os.path.join(clone, "build-windows")
    cross_build.build(qt_cmake, clone, second_build, build_type, native_build, targets, log_path, env)
    log(f"second build, umask {other_umask:04o}: {time.monotonic() - started:.0f} s")

    checks = Checks()
    first_files, second_files = compared_files(first_build), compared_files(second_build)
    checks.check(first_files == second_files, "both builds make the same files",
                 f"{first_files} and {second_files}")
    for name in first_files:
        first_path, second_path = os.path.join(first_build, name), os.path.join(second_build, name)
        if not os.path.isfile(second_path):
            continue
        same = subprocess.run(["cmp", "-s", first_path, second_path]).returncode == 0
        if same:
            checks.check(True, f"{name}: {os.path.getsize(first_path)} bytes, the same from both clones")
        else:
            checks.none_of(f"{name} is the same from both clones ({first_path}, {second_path})",
                           describe(name, first_path, second_path))
    return cross_build.finish(checks, work)


if __name__ == "__main__":
    sys.exit(main())
