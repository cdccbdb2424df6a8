#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every download carries the same help document: the Quivella.pdf in each
of them, taken out as a user would get it (the zips unpacked, the installer
unpacked by 7-Zip, which reads NSIS installers, the MSI by msiextract, the
browser's folder as it is served), has the bytes of the document the build
machine's native build rendered.

Usage: check_downloads.py <work folder> <document> <download>... [--where-built <download>...]

A download is a .zip, an installer (-setup.exe), an .msi or a folder. The
downloads after --where-built are another build's: where one of them has
not been made, the others are still compared, and the test ends as skipped
(77), naming it.
Exit code 0: passed, 1: failed, 77: passed, but a download after
--where-built was not there.
"""

import os
import shutil
import subprocess
import sys
import zipfile

from report import Checks
from session import log

NAME = "Quivella.pdf"
SKIPPED = 77


class Unreadable(Exception):
    pass


def found_in(folder):
    """The one Quivella.pdf under folder."""
    found = [os.path.join(top, NAME) for top, _, files in os.walk(folder) if NAME in files]
    if len(found) != 1:
        raise Unreadable(f"{len(found)} files named {NAME} in it, not one: {found}")
    with open(found[0], "rb") as f:
        return f.read()


def unpacked(command, out):
    """The Quivella.pdf of download, which command unpacks into out."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise Unreadable(f"{' '.join(command)} failed ({result.returncode}): {result.stdout.strip()[-2000:]}")
    return found_in(out)


def document_of(download, work):
    """The help document the download carries."""
    out = os.path.join(work, os.path.basename(download.rstrip("/")))
    if os.path.isdir(download):
        path = os.path.join(download, NAME)
        if not os.path.isfile(path):
            raise Unreadable(f"no {NAME} in the folder")
        with open(path, "rb") as f:
            return f.read()
    if download.endswith(".zip"):
        with zipfile.ZipFile(download) as archive:
            names = [name for name in archive.namelist() if os.path.basename(name) == NAME]
            if len(names) != 1:
                raise Unreadable(f"{len(names)} entries named {NAME}, not one: {names}")
            return archive.read(names[0])
    if download.endswith("-setup.exe"):
        return unpacked(["7z", "x", "-y", f"-o{out}", download], out)
    if download.endswith(".msi"):
        return unpacked(["msiextract", "-C", out, download], out)
    raise Unreadable("not a download this test knows how to open")


def difference(expected, actual):
    if len(expected) != len(actual):
        return f"{len(actual)} bytes, where the document has {len(expected)}"
    first = next(i for i in range(len(expected)) if expected[i] != actual[i])
    return f"the same size, but the bytes differ from offset {first} on"


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    work = os.path.abspath(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        expected = f.read()
    log(f"the document: {sys.argv[2]}, {len(expected)} bytes")
    downloads = sys.argv[3:]
    others = []
    if "--where-built" in downloads:
        at = downloads.index("--where-built")
        downloads, others = downloads[:at], downloads[at + 1:]
    missing = [download for download in others if not os.path.exists(download)]
    os.makedirs(work, exist_ok=True)
    checks = Checks()
    for download in downloads + [download for download in others if download not in missing]:
        try:
            actual = document_of(download, work)
        except (Unreadable, OSError, zipfile.BadZipFile) as error:
            checks.check(False, f"{download} carries the document", str(error))
            continue
        checks.check(actual == expected, f"{download} carries the document byte for byte",
                     difference(expected, actual) if actual != expected else "")
    shutil.rmtree(work, ignore_errors=True)
    log(f"{checks.passed} checks passed, {len(checks.failed)} failed")
    if checks.failed or not checks.passed:
        return 1
    if missing:
        log("SKIPPED: not made, so not compared: " + ", ".join(missing))
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
