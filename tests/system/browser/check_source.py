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
- The page in one file carries every file of the staged folder, byte for
  byte (the help document, COPYING, SOURCE.txt, the notices, the program),
  its two scripts inlined and its icon; made again from a copy of the folder
  it has the same bytes, and it is dated by the downloads' date.
- The zip holds the staged folder, file for file; its entries are in the
  order of their names, dated by the downloads' date, with fixed modes; a
  copy of the folder whose files have other times and modes, written in
  another order, is zipped to the same bytes.

Usage: check_source.py <project> <dist> <qt source folder> <qt prefix> <version> <date> <work folder>
                       [<fast_float headers folder> <its Debian package's version> <its copyright file>]
Exit code 0: passed, 1: failed.
"""

import base64
import gzip
import html.parser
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


class CarriedFiles(html.parser.HTMLParser):
    """The files a page carries ({name: bytes}), its inline scripts' texts and its icon's address."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.files, self.scripts, self.icons = {}, [], []
        self.current = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "script":
            self.current = (attrs, [])
        elif tag == "link" and attrs.get("rel") == "icon":
            self.icons.append(attrs.get("href", ""))

    def handle_data(self, data):
        if self.current:
            self.current[1].append(data)

    def handle_endtag(self, tag):
        if tag != "script" or not self.current:
            return
        attrs, parts = self.current
        self.current = None
        text = "".join(parts)
        if attrs.get("type") == "application/octet-stream":
            if attrs.get("data-encoding") != "gzip base64":
                raise ValueError(f"{attrs.get('data-name')} is carried as {attrs.get('data-encoding')!r}")
            self.files[attrs["data-name"]] = gzip.decompress(base64.b64decode(text))
        elif "src" not in attrs:
            self.scripts.append(text)


def check_one_file(checks, project, stage, one_file, date, work):
    staged = {name.split("/", 1)[1]: data for name, data in staged_files(stage).items()}
    page = CarriedFiles()
    page.feed(open(one_file, "rb").read().decode())
    inlined = {"index.html", "quivella.js", "qtloader.js", "quivella.png"}
    differ = sorted(set(page.files) ^ (set(staged) - inlined)) + sorted(
        n for n in page.files if staged.get(n) != page.files[n])
    checks.none_of(f"{os.path.basename(one_file)} carries each file of the folder but the page, its scripts and "
                   "its icon, byte for byte", differ)
    for name in ("Quivella.pdf", "COPYING", "SOURCE.txt", "quivella.wasm"):
        checks.check(name in page.files, f"{os.path.basename(one_file)} carries {name}")
    # "</script" inside a script is written "<\/script", which the script reads the same.
    for name in ("quivella.js", "qtloader.js"):
        checks.check(any(t.strip() == staged[name].decode().strip() or
                         t.replace("<\\/script", "</script").strip() == staged[name].decode().strip()
                         for t in page.scripts), f"{os.path.basename(one_file)} holds {name} as its script")
    icon = "data:image/png;base64," + base64.b64encode(staged["quivella.png"]).decode()
    checks.check(page.icons == [icon], f"{os.path.basename(one_file)}'s icon is quivella.png, as a data: address",
                 f"its icons are {[i[:40] for i in page.icons]}")
    checks.check(int(os.stat(one_file).st_mtime) == date, f"{os.path.basename(one_file)} is dated {date}",
                 f"it is dated {os.stat(one_file).st_mtime}")
    # Made again from a copy whose files have other times and modes.
    again = os.path.join(work, "one-file-again")
    shutil.rmtree(again, ignore_errors=True)
    shutil.copytree(stage, again)
    for number, (folder, _, names) in enumerate(os.walk(again)):
        for name in names:
            os.chmod(os.path.join(folder, name), 0o600 if number % 2 else 0o664)
            os.utime(os.path.join(folder, name), (date + 1000 + number, date + 1000 + number))
    remade = os.path.join(work, "again.html")
    subprocess.run([sys.executable, os.path.join(project, "tools", "one_page.py"), str(date), again, remade],
                   check=True)
    checks.check(open(remade, "rb").read() == open(one_file, "rb").read(),
                 f"{os.path.basename(one_file)} made again from a copy of the folder has the same bytes")
    log(f"{os.path.basename(one_file)}: {os.path.getsize(one_file)} bytes")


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
        check_one_file(checks, project, stage, os.path.join(dist, f"quivella-{version}.html"), date, work)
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
    except (OSError, ValueError, subprocess.CalledProcessError, tarfile.TarError, zipfile.BadZipFile) as error:
        checks.check(False, "the test ran to its end", str(error))
    log(f"{checks.passed} checks passed, {len(checks.failed)} failed")
    return 0 if checks.passed and not checks.failed else 1


if __name__ == "__main__":
    sys.exit(main())
