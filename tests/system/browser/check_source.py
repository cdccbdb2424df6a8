#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the browser download carries its source as GPL-3 asks, and
that its zip is reproducible.

- SOURCE.txt, in the folder and the zip, names the source archive beside
  them and its true SHA-256; the archive holds the program's files and Qt's
  source package, the one the Qt was built from, and made again it has the
  same bytes (tests/helpers/source_archive.py).
- Where the program contains fast_float, the licenses folder holds Debian's
  copyright file of it, and the source archive its headers as compiled.
- The zip holds the staged folder, file for file; its entries are in the
  order of their names, dated by the downloads' date, with fixed modes; a
  copy of the folder whose files have other times and modes, written in
  another order, is zipped to the same bytes.

Usage: check_source.py <project> <dist> <qt source folder> <qt prefix> <version> <date> <work folder>
                       [<fast_float headers folder> <its Debian package's version> <its copyright file>]
Exit code 0: passed, 1: failed.
"""

import os
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

from report import Checks
from session import log
from source_archive import check_archive, check_names_downloads, check_source_txt


def staged_files(stage):
    """{path below the folder's parent: bytes} of every file in the staged folder."""
    found = {}
    parent = os.path.dirname(stage)
    for folder, _, names in os.walk(stage):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, parent).replace(os.sep, "/")] = open(path, "rb").read()
    return found


def check_zip(checks, project, stage, zip_path, date, work):
    top = os.path.basename(stage)
    with zipfile.ZipFile(zip_path) as z:
        infos = z.infolist()
        zipped = {i.filename: z.read(i) for i in infos if not i.is_dir()}
    staged = staged_files(stage)
    differ = sorted(set(staged) ^ set(zipped)) + sorted(n for n in staged if zipped.get(n, staged[n]) != staged[n])
    checks.none_of(f"the zip holds the {len(staged)} files of the staged folder as staged", differ)
    names = [i.filename for i in infos]
    # Each folder comes before its contents, the names of one folder in the order of their bytes.
    order = sorted(names, key=lambda n: [part.encode() for part in n.rstrip("/").split("/")])
    checks.check(names == order and names[0] == f"{top}/",
                 f"the zip's entries come in the order of their names, {top}/ first", ", ".join(names[:5]))
    # A zip entry's time, a DOS time, counts seconds in twos.
    stamp = time.gmtime(date - date % 2)[:6]
    odd = [f"{i.filename}: {i.date_time}, mode {oct(i.external_attr >> 16)}" for i in infos
           if i.date_time != stamp or (i.external_attr >> 16) != (0o40755 if i.is_dir() else 0o100644)]
    checks.none_of(f"every entry is dated {stamp} (the downloads' date), rw-r--r-- or rwxr-xr-x", odd)

    # The same files written anew, newest name first, with other times and
    # modes, as another clone's build would have them.
    again = os.path.join(work, "zip-again")
    shutil.rmtree(again, ignore_errors=True)
    for number, name in enumerate(sorted(staged, reverse=True)):
        path = os.path.join(again, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(staged[name])
        os.chmod(path, 0o600 if number % 2 else 0o775)
        os.utime(path, (date + 1000 + number, date + 1000 + number))
    remade = os.path.join(work, "again.zip")
    subprocess.run([sys.executable, os.path.join(project, "tools", "make_zip.py"), str(date), remade, top],
                   cwd=again, check=True)
    checks.check(open(remade, "rb").read() == open(zip_path, "rb").read(),
                 "the folder zipped again, from files of other times, modes and order, gives the same bytes")
    return zipped


def main():
    if len(sys.argv) not in (8, 11) or not sys.argv[6].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    project, dist, qt_source, prefix, version, date, work = sys.argv[1:8]
    fast_float = tuple(sys.argv[8:10]) if len(sys.argv) == 11 else None
    date = int(date)
    os.makedirs(work, exist_ok=True)
    name = f"quivella-{version}-web"
    stage = os.path.join(dist, name)
    archive = os.path.join(dist, f"{name}-source.tar.xz")
    checks = Checks()
    try:
        zipped = check_zip(checks, project, stage, os.path.join(dist, f"{name}.zip"), date, work)
        check_source_txt(checks, stage, zipped, name, archive)
        check_names_downloads(checks, "SOURCE.txt", zipped.get(f"{name}/SOURCE.txt", b"").decode(),
                              [name, "index.html", f"{name}.zip", f"quivella-{version}.html"])
        notice = os.path.join(stage, "licenses", "fast_float-copyright.txt")
        if fast_float:
            with open(sys.argv[10], "rb") as f:
                checks.check(os.path.isfile(notice) and open(notice, "rb").read() == f.read(),
                             f"the licenses folder holds fast_float's copyright file, {sys.argv[10]}")
        else:
            checks.check(not os.path.exists(notice), "the licenses folder holds no notice of fast_float, "
                         "which the program does not contain")
        check_archive(checks, "web", project, archive, version, date, qt_source, prefix, work, fast_float)
    except (OSError, subprocess.CalledProcessError, tarfile.TarError, zipfile.BadZipFile) as error:
        checks.check(False, "the test ran to its end", str(error))
    log(f"{checks.passed} checks passed, {len(checks.failed)} failed")
    return 0 if checks.passed and not checks.failed else 1


if __name__ == "__main__":
    sys.exit(main())
