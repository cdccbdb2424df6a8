#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the licences of Qt and the notices of every third-party part that
a static Qt program for Windows contains, and those of the compiler's
runtime linked into it.

Which parts of Qt the program contains follows the Qt it links: the
QT_FEATURE_ values of that Qt's configuration headers, the Qt modules the
program links and the platform decide it, part by part, for every part of
which the qtbase source names an attribution file (qt_attribution.json). The
texts come from Debian's qtbase source package the Qt was built from, read
from its tarballs, and from the Debian copyright files of the packages that
hold the runtime libraries the compiler links.

Usage:
  qt-notices [--list] --source <folder with the .dsc and its tarballs> --qt-prefix <Qt>
             --modules Core,Gui,... --platform windows --arch x86_64 [--compiler <c++>] [--out <folder>]

--list prints the notice files that the parts need, one "file<TAB>part" a
line, instead of writing them.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tarfile

# When a program linking the modules and platform in `q` contains each part
# that Qt names in an attribution file, from Qt's own build files (which
# sources each module and feature compiles, or includes). A part missing here
# stops the notices: somebody must say when it is linked.
PARTS = {
    # Build system and tests only.
    "extra-cmake-modules": lambda q: False,
    "kwin": lambda q: False,
    "catch2": lambda q: False,
    # Qt Core: QCryptographicHash, QHash, QLocale, QChar, QEasingCurve, CBOR, numbers.
    "blake2": lambda q: q.module("Core") and not q.on("system_libb2"),
    "md4": lambda q: q.module("Core"),
    "md5": lambda q: q.module("Core"),
    "sha1": lambda q: q.module("Core"),
    "sha3_endian": lambda q: q.module("Core"),
    "sha3_keccak": lambda q: q.module("Core"),
    "rfc6234": lambda q: q.module("Core"),
    "siphash": lambda q: q.module("Core"),
    "unicode-character-database": lambda q: q.module("Core"),
    "unicode-cldr": lambda q: q.module("Core"),
    "doubleconversion": lambda q: q.on("doubleconversion") and not q.on("system_doubleconversion"),
    "easing": lambda q: q.on("easingcurve"),
    "tinycbor": lambda q: q.on("cborstreamreader") or q.on("cborstreamwriter"),
    "pcre2": lambda q: q.on("regularexpression") and not q.on("system_pcre2"),
    "pcre2-sljit": lambda q: q.on("regularexpression") and not q.on("system_pcre2"),
    "zlib": lambda q: q.module("Core") and not q.on("system_zlib"),
    "forkfd": lambda q: q.on("process") and q.platform != "windows",
    "qeventdispatcher_cf": lambda q: q.module("Core") and q.platform in ("macos", "ios"),
    # Qt Gui: the raster engine, QRegion, QImage, QGradient's presets, the PDF writer.
    "grayraster": lambda q: q.module("Gui"),
    "smooth-scaling-algorithm": lambda q: q.module("Gui"),
    "xserverhelper": lambda q: q.module("Gui"),
    "webgradients": lambda q: q.module("Gui"),
    "icc-sRGB-color-profile": lambda q: q.module("Gui"),
    "aglfn": lambda q: q.module("Gui"),
    "freetype": lambda q: q.on("freetype") and not q.on("system_freetype"),
    "freetype-zlib": lambda q: q.on("freetype") and not q.on("system_freetype"),
    "freetype-bdf": lambda q: q.on("freetype") and not q.on("system_freetype"),
    "freetype-pcf": lambda q: q.on("freetype") and not q.on("system_freetype"),
    "harfbuzz-ng": lambda q: q.on("harfbuzz") and not q.on("system_harfbuzz"),
    "libpng": lambda q: q.on("png") and not q.on("system_png"),
    "libjpeg": lambda q: q.on("jpeg") and not q.on("system_jpeg"),
    "md4c": lambda q: q.on("textmarkdownreader") and not q.on("system_textmarkdownreader"),
    "pixman": lambda q: q.module("Gui") and q.arch.startswith("arm"),
    "opengl-headers": lambda q: q.on("opengl"),
    "opengl-es2-headers": lambda q: q.on("opengl"),
    "xcb-xinput": lambda q: q.on("xcb") and not q.on("system_xcb_xinput"),
    "vera_font": lambda q: q.platform == "wasm",
    "dejayvu": lambda q: q.platform == "wasm",
    "android-native-style": lambda q: q.platform == "android",
    "android-gradle-wrapper": lambda q: q.platform == "android",
    "cocoa-platform-plugin": lambda q: q.platform == "macos",
    # Named so from Qt 6.8 on (the browser build's Qt).
    "icc-srgb-color-profile": lambda q: q.module("Gui"),
    "d3d12memoryallocator": lambda q: q.module("Gui") and q.platform == "windows",
    "rhi-miniengine-d3d12-mipmap": lambda q: q.module("Gui") and q.platform == "windows",
    "tika-mimetypes": lambda q: q.on("mimetype"),
    "psl-data": lambda q: q.module("Network"),
    # Other modules.
    "libdbus-1-headers": lambda q: q.module("DBus"),
    "psl": lambda q: q.module("Network"),
    "libpsl": lambda q: q.module("Network"),
    "valgrind": lambda q: q.module("Test") and q.platform in ("linux", "macos"),
    "cycle": lambda q: q.module("Test"),
    "linuxperf": lambda q: q.module("Test") and q.platform in ("linux", "android"),
}

# The shared MIME database that Qt Core compiles in has no attribution file
# in this Qt; its licence is stated in a comment at the top of the database.
MIME_DATABASE = "src/corelib/mimetypes/mime/packages/freedesktop.org.xml"

QT_LICENCES = ["LGPL-3.0-only.txt", "GPL-2.0-only.txt", "GPL-3.0-only.txt"]

# The compiler's runtime libraries that a static MinGW-w64 program links,
# by the part they belong to.
RUNTIME = [
    ("GCC", "GCC's runtime libraries libstdc++ and libgcc",
     "GPL-3.0-or-later WITH GCC-exception-3.1", ["libstdc++.a", "libgcc.a", "libgcc_eh.a"]),
    ("MinGW-w64", "the MinGW-w64 runtime (C runtime start-up and mingwex) and winpthreads",
     "ZPL-2.1 (runtime), MIT (winpthreads) and others, as listed below",
     ["libmingw32.a", "libmingwex.a", "libwinpthread.a"]),
]
GCC_EXCEPTION = re.compile(r"^GCC RUNTIME LIBRARY EXCEPTION$.*?requirements of the license of GCC\.$",
                           re.M | re.S)


class Failure(Exception):
    pass


class Build:
    """What decides which parts a program contains: the Qt features, the modules and the platform."""

    def __init__(self, features, modules, platform, arch):
        self.features, self.modules, self.platform, self.arch = features, modules, platform, arch

    def on(self, name):
        if name not in self.features:
            raise Failure(f"the Qt configuration headers name no feature {name}")
        return self.features[name] > 0

    def module(self, name):
        return name in self.modules


def read_features(prefix):
    """QT_FEATURE_ values of the Qt modules' configuration headers (public and private) under prefix/include."""
    features = {}
    define = re.compile(r"^#define QT_FEATURE_(\w+) (-?1)\s*$")
    headers = [path for path in glob.glob(os.path.join(prefix, "include", "**", "*.h"), recursive=True)
               if re.fullmatch(r"q(t\w*-)?config(_p)?\.h", os.path.basename(path))]
    if not headers:
        raise Failure(f"{prefix} has no Qt configuration headers (include/QtCore/qtcore-config.h ...)")
    for path in sorted(headers):
        with open(path, encoding="utf-8") as f:
            for line in f:
                match = define.match(line)
                if match:
                    name, value = match.group(1), int(match.group(2))
                    if features.setdefault(name, value) != value:
                        raise Failure(f"the Qt configuration headers give QT_FEATURE_{name} two values")
                    features[name] = value
    return features


def as_list(value):
    if value is None:
        return []
    return value if isinstance(value, list) else [value]


def dsc_files(source):
    """The .dsc in folder source and the files it names, each with its SHA-256."""
    dscs = glob.glob(os.path.join(source, "*.dsc"))
    if len(dscs) != 1:
        raise Failure(f"{source} should hold one .dsc, holds {len(dscs)}")
    with open(dscs[0], encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^Checksums-Sha256:\n((?: .*\n)+)", text, re.M)
    if not match:
        raise Failure(f"{dscs[0]} has no Checksums-Sha256 field")
    files = {}
    for line in match.group(1).splitlines():
        digest, _size, name = line.split()
        files[name] = digest
    return dscs[0], files


class SourcePackage:
    """The few files of the qtbase source the notices need, read from the source package's tarballs."""

    WANTED = re.compile(r"(?i)(^|/)(qt_attribution\.json|[^/]*(licen[cs]e|copying|copyright)[^/]*)$")

    def __init__(self, source):
        self.dsc, files = dsc_files(source)
        self.name = os.path.basename(self.dsc)
        origs = [n for n in files if re.search(r"\.orig\.tar\.\w+$", n)]
        debians = [n for n in files if re.search(r"\.debian\.tar\.\w+$", n)]
        if len(origs) != 1 or len(debians) != 1:
            raise Failure(f"{self.dsc} names no single .orig and .debian tarball")
        self.files = {}
        with tarfile.open(os.path.join(source, origs[0])) as tar:
            for member in tar:
                if not member.isfile():
                    continue
                path = member.name.split("/", 1)[1] if "/" in member.name else member.name
                if self.WANTED.search(path) or path == MIME_DATABASE or path.startswith("LICENSES/"):
                    self.files[path] = tar.extractfile(member).read().decode("utf-8", errors="replace")
        self.patched = set()
        with tarfile.open(os.path.join(source, debians[0])) as tar:
            for member in tar:
                if member.isfile() and member.name.startswith("debian/patches/"):
                    text = tar.extractfile(member).read().decode("utf-8", errors="replace")
                    for target in re.findall(r"^\+\+\+ (\S+)", text, re.M):
                        self.patched.add(target.split("/", 1)[1] if "/" in target else target)

    def read(self, path):
        path = os.path.normpath(path)
        if path in self.patched:
            raise Failure(f"Debian's patches change {path}, which the notices read from the original tarball")
        if path not in self.files:
            raise Failure(f"the qtbase source has no {path}")
        return self.files[path]

    def attributions(self):
        """Every (folder, entry) of the qt_attribution.json files, sorted by their path."""
        for path in sorted(p for p in self.files if os.path.basename(p) == "qt_attribution.json"):
            for entry in as_list(json.loads(self.read(path), strict=False)):
                yield os.path.dirname(path), entry


def copyright_lines(package, folder, entry):
    lines = []
    for item in as_list(entry.get("Copyright")):
        lines += item.splitlines()
    for name in as_list(entry.get("CopyrightFile")):
        lines += package.read(os.path.join(folder, name)).splitlines()
    return [line.rstrip() for line in lines if line.strip()]


def qt_notice(package, folder, entry):
    """The text of the notice of one part of Qt from its attribution entry and its licence files."""
    parts = [f"{entry['Name']}\n",
             f"A part of Qt that this program contains ({entry['QtUsage'].strip()})\n\n"]
    for key in ("Version", "Homepage", "DownloadLocation"):
        if entry.get(key):
            parts.append(f"{key}: {entry[key]}\n")
    licence = entry.get("License", "")
    if entry.get("LicenseId"):
        licence = f"{licence} ({entry['LicenseId']})" if licence else entry["LicenseId"]
    parts.append(f"License: {licence}\n")
    parts.append(f"Source: {folder} in {package.name}\n\nCopyright:\n")
    parts += [f"  {line}\n" for line in copyright_lines(package, folder, entry)]
    for name in as_list(entry.get("LicenseFile")) + as_list(entry.get("LicenseFiles")):
        parts.append("\n" + "-" * 78 + "\n" + package.read(os.path.join(folder, name)).rstrip() + "\n")
    return "".join(parts)


def mime_notice(package):
    text = package.read(MIME_DATABASE)
    match = re.search(r"<!--\s*(The freedesktop.org shared MIME database.*?)-->", text, re.S)
    if not match:
        raise Failure(f"{MIME_DATABASE} no longer says its licence where the notices look for it")
    return ("The freedesktop.org shared MIME database\n"
            "A part of Qt that this program contains (Qt Core's MIME database, QMimeDatabase)\n\n"
            "Homepage: https://www.freedesktop.org/wiki/Software/shared-mime-info/\n"
            "License: GNU General Public License version 2 or later (GPL-2.0-or-later);"
            " its text is Qt-GPL-2.0-only.txt\n"
            f"Source: {MIME_DATABASE} in {package.name}\n\nCopyright:\n"
            + "".join(f"  {line.strip()}\n" for line in match.group(1).strip().splitlines()))


def notice_name(part_id):
    return f"third-party-{re.sub(r'[^A-Za-z0-9_.-]', '-', part_id)}.txt"


def rule_of(part_id):
    """The rule saying when a program contains the part, or None. Every part
    Qt ships for Vulkan (its registry, the memory allocator, under the names
    of each Qt version) is compiled in with the Vulkan feature alone."""
    if part_id in PARTS:
        return PARTS[part_id]
    if part_id and part_id.lower().startswith("vulkan"):
        return lambda q: q.on("vulkan")
    return None


def qt_parts(package, build):
    """(file name, part, text maker) of every part of Qt the build contains."""
    chosen, unknown = [], []
    mime_attributed = False
    for folder, entry in package.attributions():
        part_id = entry.get("Id")
        rule = rule_of(part_id)
        if rule is None:
            unknown.append(f"{part_id} ({folder})")
            continue
        if folder.startswith("src/corelib/mimetypes"):
            mime_attributed = True
        if rule(build):
            chosen.append((notice_name(part_id), part_id,
                           lambda folder=folder, entry=entry: qt_notice(package, folder, entry)))
    if unknown:
        raise Failure("these parts of Qt have attribution files but no rule in qt-notices saying when a "
                      "program contains them: " + ", ".join(unknown))
    if not mime_attributed and build.on("mimetype") and build.on("mimetype_database"):
        chosen.append((notice_name("freedesktop-mime-database"), "freedesktop-mime-database",
                       lambda: mime_notice(package)))
    return chosen


def runtime_parts(compiler):
    """(file name, part, text maker) of the compiler's runtime libraries, from their Debian copyright files."""
    chosen = []
    for part, what, licence, libraries in RUNTIME:
        copyrights = []
        for library in libraries:
            path = subprocess.run([compiler, f"-print-file-name={library}"], check=True,
                                  capture_output=True, text=True).stdout.strip()
            if not os.path.isabs(path):
                raise Failure(f"{compiler} finds no {library}")
            owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)], capture_output=True, text=True)
            if owner.returncode != 0:
                raise Failure(f"no Debian package holds {os.path.realpath(path)}")
            package = owner.stdout.split(":")[0]
            copyright_file = os.path.realpath(f"/usr/share/doc/{package}/copyright")
            if not os.path.isfile(copyright_file):
                raise Failure(f"the package {package} has no copyright file /usr/share/doc/{package}/copyright")
            if copyright_file not in copyrights:
                copyrights.append(copyright_file)

        def text(part=part, what=what, licence=licence, libraries=libraries, copyrights=copyrights):
            texts = [open(path, encoding="utf-8").read() for path in copyrights]
            parts = [f"{part} runtime\n",
                     f"Linked statically into this program: {what} ({', '.join(libraries)}).\n\n"
                     f"License: {licence}\n\n"]
            if part == "GCC":
                exception = next((m.group(0) for m in map(GCC_EXCEPTION.search, texts) if m), None)
                if not exception:
                    raise Failure("the copyright file of GCC's runtime holds no GCC Runtime Library Exception")
                parts.append(exception + "\n")
            for path, body in zip(copyrights, texts):
                parts.append("\n" + "-" * 78 + f"\nDebian's copyright file {path}:\n\n" + body.rstrip() + "\n")
            return "".join(parts)
        chosen.append((f"runtime-{part}.txt", f"runtime {part}", text))
    return chosen


def index(package, parts):
    return ("Qt 6 is available under the GNU Lesser General Public License version 3 (Qt-LGPL-3.0-only.txt)\n"
            "or the GNU General Public License version 2 or 3 (Qt-GPL-2.0-only.txt, Qt-GPL-3.0-only.txt).\n"
            f"This copy of Qt was built from Debian's qtbase source package {package.name}.\n\n"
            "The third-party parts of Qt and the runtime libraries this program contains, each with its notice:\n\n"
            + "".join(f"  {name:<48} {part}\n" for name, part, _ in parts))


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--source", required=True)
    parser.add_argument("--qt-prefix", required=True)
    parser.add_argument("--modules", required=True)
    parser.add_argument("--platform", required=True)
    parser.add_argument("--arch", required=True)
    parser.add_argument("--compiler")
    parser.add_argument("--out")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    # The browser build's runtime (emscripten's) has its notice of its own.
    if not args.list and not (args.out and (args.compiler or args.platform == "wasm")):
        parser.error("--out and --compiler are needed unless --list")
    try:
        build = Build(read_features(args.qt_prefix), args.modules.split(","), args.platform, args.arch.lower())
        package = SourcePackage(args.source)
        parts = qt_parts(package, build)
        if args.compiler:
            parts += runtime_parts(args.compiler)
        if args.list:
            for name, part, _ in parts:
                print(f"{name}\t{part}")
            return 0
        os.makedirs(args.out, exist_ok=True)
        texts = {name: make() for name, _, make in parts}
        texts["NOTICES.txt"] = index(package, parts)
        for name in QT_LICENCES:
            texts["Qt-" + name] = package.read(os.path.join("LICENSES", name))
        for name, text in texts.items():
            with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\r\n") as f:
                f.write(text)
    except (Failure, OSError, subprocess.CalledProcessError, json.JSONDecodeError) as error:
        print(f"qt-notices: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
