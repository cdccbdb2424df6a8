#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the Windows downloads can be passed on as their licences ask.

- Every third-party part of Qt that the Qt's configuration enables, and the
  compiler's runtime, has its notice in the staged folder and in the zip,
  naming the part, its licence and the copyright lines of Qt's attribution
  file. Run against copies of the Qt's configuration headers with one
  feature changed, the notices follow the feature, and a part thus enabled
  whose notice the downloads lack is found missing; a source package with a
  part that no rule covers, or whose attribution file Debian patches, stops
  the notices.
- SOURCE.txt and the source archive, as tests/helpers/source_archive.py
  checks them; both name the zip, setup.exe and the MSI, and no web address.

Usage: check_licence.py <project> <dist> <qt source folder> <version> <date> <work folder> -- <notices command...>
Exit code 0: passed, 1: failed.
"""

import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import zipfile

from report import Checks
from session import log
from source_archive import check_archive, check_names_downloads, check_source_txt

# Parts whose presence does not hang on a feature a configuration may cut:
# each row says whether this Windows build must carry its notice.
ALWAYS = [
    ("third-party-webgradients.txt", True),      # QGradient's presets, in every Qt Gui
    ("third-party-xserverhelper.txt", True),     # QRegion's code from the X server, compiled on Windows too
    ("third-party-unicode-cldr.txt", True),
    ("runtime-GCC.txt", True),
    ("runtime-MinGW-w64.txt", True),
    ("third-party-qeventdispatcher_cf.txt", False),  # macOS only
    ("third-party-cocoa-platform-plugin.txt", False),
    ("third-party-forkfd.txt", False),           # Unix only
    ("third-party-catch2.txt", False),           # Qt's own tests
    ("third-party-valgrind.txt", False),         # Qt Test, which the program does not link
]

# Copies of the configuration headers with one feature changed, and the
# notice that must then come or go.
FIXTURES = [
    # name, feature, value, notice, whether the notice is then needed
    ("jpeg on", "jpeg", 1, "third-party-libjpeg.txt", True),
    ("bundled png off", "system_png", 1, "third-party-libpng.txt", False),
    ("markdown reader on", "textmarkdownreader", 1, "third-party-md4c.txt", True),
    ("mime database on", "mimetype_database", 1, "third-party-freedesktop-mime-database.txt", True),
    ("mime database off", "mimetype_database", -1, "third-party-freedesktop-mime-database.txt", False),
]


# Source packages made up for the test: a part of Qt no rule knows, and an
# attribution file that Debian's patches change, both of which must stop the
# notices rather than leave a part out or take a text that was not built.
SOURCE_FIXTURES = [
    # name, attribution file's folder, its Id, the file a Debian patch changes, what the failure says
    ("a part no rule knows", "src/3rdparty/newcodec", "newcodec", None, "newcodec (src/3rdparty/newcodec)"),
    ("an attribution file Debian patches", "util/gradientgen", "webgradients", "util/gradientgen/qt_attribution.json",
     "Debian's patches change util/gradientgen/qt_attribution.json"),
]


def listed(command, prefix=None, source=None):
    """The notices qt-notices says a build needs, {file: part}, run with another Qt prefix or source if given."""
    command = list(command) + ["--list"]
    for option, value in (("--qt-prefix", prefix), ("--source", source)):
        if value:
            command[command.index(option) + 1] = value
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.strip())
    return dict(line.split("\t", 1) for line in result.stdout.splitlines())


def missing(needed, stage, zipped):
    """The notices needed that the staged folder or the zip lacks, or holds with other bytes."""
    problems = []
    for name in sorted(needed):
        path = os.path.join(stage, "licenses", name)
        if not os.path.isfile(path):
            problems.append(f"{name} is not in {stage}\\licenses")
        elif zipped.get(f"Quivella/licenses/{name}") != open(path, "rb").read():
            problems.append(f"{name} is not in the zip as staged")
    return problems


def attributions(qt_source):
    """{Id: (folder, entry)} of every qt_attribution.json in the source package's original tarball."""
    orig = next(n for n in os.listdir(qt_source) if ".orig.tar." in n)
    found = {}
    with tarfile.open(os.path.join(qt_source, orig)) as tar:
        for member in tar:
            if member.isfile() and member.name.endswith("/qt_attribution.json"):
                entries = json.loads(tar.extractfile(member).read().decode(), strict=False)
                for entry in entries if isinstance(entries, list) else [entries]:
                    found[entry["Id"]] = (os.path.dirname(member.name), entry)
    return found


def notice_problems(name, part, text, parts):
    """What a notice's text lacks of its part's name, licence and copyright lines."""
    problems = []
    if part in parts:
        _, entry = parts[part]
        wanted = [entry["Name"], entry.get("LicenseId") or entry["License"]]
        copyright = entry.get("Copyright", [])
        for item in copyright if isinstance(copyright, list) else [copyright]:
            wanted += [line.strip() for line in item.splitlines() if line.strip()]
    elif part == "freedesktop-mime-database":
        wanted = ["freedesktop.org shared MIME database", "GPL-2.0-or-later",
                  "General Public License version 2 or later"]
    elif part == "runtime GCC":
        wanted = ["libstdc++", "libgcc", "GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1, 31 March 2009"]
    elif part == "runtime MinGW-w64":
        wanted = ["winpthreads", "ZPL-2.1", "mingw-w64-libraries/winpthreads"]
    else:
        return [f"{name}: the test knows no part {part}"]
    for text_wanted in wanted:
        if text_wanted not in text:
            problems.append(f"{name} does not say {text_wanted!r}")
    return problems


def fixture_prefix(work, prefix, feature, value):
    """A Qt prefix holding only copies of prefix's configuration headers, with feature set to value."""
    copy = os.path.join(work, f"prefix-{feature}{value}")
    shutil.rmtree(copy, ignore_errors=True)
    changed = 0
    for folder, _, names in os.walk(os.path.join(prefix, "include")):
        for name in names:
            if not re.fullmatch(r"q(t\w*-)?config(_p)?\.h", name):
                continue
            target = os.path.join(copy, os.path.relpath(folder, prefix))
            os.makedirs(target, exist_ok=True)
            text = open(os.path.join(folder, name), encoding="utf-8").read()
            text, count = re.subn(rf"^#define QT_FEATURE_{feature} -?1$", f"#define QT_FEATURE_{feature} {value}",
                                  text, flags=re.M)
            changed += count
            with open(os.path.join(target, name), "w", encoding="utf-8") as f:
                f.write(text)
    if not changed:
        raise RuntimeError(f"no configuration header of {prefix} defines QT_FEATURE_{feature}")
    return copy


def tar_xz(path, files):
    with tarfile.open(path, "w:xz") as tar:
        for name, data in files.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))


def fake_source(work, label, folder, part_id, patched):
    """A qt6-base source package with one attribution file, and a Debian patch changing the file patched."""
    source = os.path.join(work, "source-" + re.sub(r"\W", "-", label))
    shutil.rmtree(source, ignore_errors=True)
    os.makedirs(source)
    entry = {"Id": part_id, "Name": part_id, "QtUsage": "Made up for a test.", "License": "MIT"}
    tar_xz(os.path.join(source, "qt6-base_6.4.2+dfsg.orig.tar.xz"),
           {f"qtbase/{folder}/qt_attribution.json": json.dumps(entry).encode()})
    patch = f"--- a/{patched}\n+++ b/{patched}\n@@ -1 +1 @@\n-a\n+b\n" if patched else ""
    tar_xz(os.path.join(source, "qt6-base_6.4.2+dfsg-1.debian.tar.xz"),
           {"debian/patches/series": b"fix.patch\n" if patched else b"", "debian/patches/fix.patch": patch.encode()})
    sums = ""
    for name in sorted(os.listdir(source)):
        data = open(os.path.join(source, name), "rb").read()
        sums += f" {hashlib.sha256(data).hexdigest()} {len(data)} {name}\n"
    with open(os.path.join(source, "qt6-base_6.4.2+dfsg-1.dsc"), "w", encoding="utf-8") as f:
        f.write(f"Format: 3.0 (quilt)\nSource: qt6-base\nChecksums-Sha256:\n{sums}")
    return source


def check_notices(checks, command, stage, zipped, qt_source, work):
    needed = listed(command)
    checks.none_of("every notice the build's Qt configuration needs is in the staged folder and the zip",
                   missing(needed, stage, zipped))
    for name, wanted in ALWAYS:
        checks.check((name in needed) == wanted, f"{name} is {'' if wanted else 'not '}among the notices")
    parts = attributions(qt_source)
    problems = []
    for name, part in needed.items():
        path = os.path.join(stage, "licenses", name)
        if os.path.isfile(path):
            problems += notice_problems(name, part, open(path, encoding="utf-8").read(), parts)
    checks.none_of("each notice names its part, its licence and the copyright lines of its attribution file",
                   problems)
    extra = sorted(n for n in os.listdir(os.path.join(stage, "licenses"))
                   if n not in needed and not n.startswith("Qt-") and n != "NOTICES.txt")
    checks.check(not extra, "the folder holds no notice of a part the build does not contain", ", ".join(extra))

    prefix = command[command.index("--qt-prefix") + 1]
    for label, feature, value, notice, wanted in FIXTURES:
        changed = listed(command, fixture_prefix(work, prefix, feature, value))
        checks.check((notice in changed) == wanted, f"with {label}, {notice} is {'' if wanted else 'not '}needed")
        if wanted and notice not in needed:
            found = missing(changed, stage, zipped)
            checks.check(any(notice in problem for problem in found),
                         f"with {label}, the downloads are found to lack {notice}", "; ".join(found))
    for label, folder, part_id, patched, says in SOURCE_FIXTURES:
        try:
            result = listed(command, source=fake_source(work, label, folder, part_id, patched))
            checks.check(False, f"a source package with {label} stops the notices", f"it listed {result}")
        except RuntimeError as error:
            checks.check(says in str(error), f"a source package with {label} stops the notices, saying {says!r}",
                         str(error))


def main():
    if len(sys.argv) < 9 or sys.argv[7] != "--" or not sys.argv[5].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    project, dist, qt_source, version, date, work = sys.argv[1:7]
    command = sys.argv[8:]
    os.makedirs(work, exist_ok=True)
    stage = os.path.join(dist, "Quivella")
    archive = os.path.join(dist, f"quivella-{version}-source.tar.xz")
    checks = Checks()
    try:
        with zipfile.ZipFile(os.path.join(dist, f"quivella-{version}-win64.zip")) as z:
            zipped = {name: z.read(name) for name in z.namelist() if not name.endswith("/")}
        copying = open(os.path.join(project, "COPYING"), "rb").read()
        checks.check(zipped.get("Quivella/COPYING.txt") == copying and "Quivella/COPYING" not in zipped,
                     "the zip carries the licence as COPYING.txt, not COPYING")
        check_notices(checks, command, stage, zipped, qt_source, work)
        check_source_txt(checks, stage, zipped, "Quivella", archive)
        # Every download carries SOURCE.txt, or is made of the zip's folder that does.
        downloads = [f"quivella-{version}-win64.zip", f"quivella-{version}-win64-setup.exe",
                     f"quivella-{version}-win64.msi"]
        check_names_downloads(checks, "SOURCE.txt", zipped.get("Quivella/SOURCE.txt", b"").decode(), downloads)
        with tarfile.open(archive) as tar:
            readme = tar.extractfile(f"quivella-{version}-source/README.txt").read().decode()
        check_names_downloads(checks, "the source archive's README.txt", readme, downloads)
        check_archive(checks, "windows", project, archive, version, int(date), qt_source,
                      command[command.index("--qt-prefix") + 1], work)
    except (OSError, RuntimeError, subprocess.CalledProcessError, tarfile.TarError, zipfile.BadZipFile) as error:
        checks.check(False, "the test ran to its end", str(error))
    log(f"{checks.passed} checks passed, {len(checks.failed)} failed")
    return 0 if checks.passed and not checks.failed else 1


if __name__ == "__main__":
    sys.exit(main())
