#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the source archive that belongs to the downloads of one kind (the
Windows zip and installer, or the browser's folder and zip): the program's
source of the commit (the tree itself where it has no history of its own)
and the files of Debian's qt6-base source package the static Qt in the
program was built from, with a README saying how to rebuild the downloads
from them. Where the program contains fast_float (the browser's, whose
C++ library reads no doubles), its headers as the build compiled them go in
too. Writes SOURCE.txt, which names the archive and its SHA-256, for the
downloads to carry.

The archive has the same bytes for every run on one commit: entries sorted,
every time the date given (the sources' date, cmake/SourceDate.cmake, as the
downloads' other files have), owner and group 0,
xz with fixed settings. An archive made for the same inputs is kept as it
is. Its top folder is the archive's name without .tar.xz.

Usage: source_archive.py <windows|web> <project> <qt source folder> <version> <date> <archive> <SOURCE.txt>
                         [<fast_float headers folder> <its Debian package's version>]
"""

import hashlib
import io
import lzma
import os
import re
import subprocess
import sys
import tarfile

# Bumped when the archive's layout changes, so that one made before is made again.
LAYOUT = "1"

# What differs between the kinds of download. The README and SOURCE.txt are
# written from these.
DOWNLOADS = {
    "windows": {
        "title": "for Windows",
        "downloads": ("quivella-{version}-win64.zip, quivella-{version}-win64-setup.exe\n"
                      "and quivella-{version}-win64.msi"),
        "carriers": ("quivella-{version}-win64.zip\nquivella-{version}-win64-setup.exe\n"
                     "quivella-{version}-win64.msi"),
        "program": "quivella.exe",
        "runtime": ("quivella.exe also contains the C and C++ runtime libraries of MinGW-w64 and\n"
                    "GCC as Debian 12 packages them (g++-mingw-w64-x86-64-posix); their\n"
                    "licences and notices are in the downloads' licenses folder."),
        "machine": "Debian 12 (amd64)",
        "note": "",
        "target": "windows",
        "built": "builds Qt for Windows",
        "dist": "build-windows/dist/",
        "copying": "COPYING.txt",
        "passing": "whoever passes this copy on must pass on that archive, or an offer of it, too",
        "newline": "\r\n",
    },
    "web": {
        "title": "for the browser",
        "downloads": ("the folder quivella-{version}-web (its page index.html and\n"
                      "the files beside it), quivella-{version}-web.zip and the same\n"
                      "as one page, quivella-{version}.html"),
        "carriers": ("the folder quivella-{version}-web (its page index.html and the files beside it)\n"
                     "quivella-{version}-web.zip\n"
                     "quivella-{version}.html (the same as one page, which carries this text)"),
        "program": "quivella.wasm",
        "runtime": ("quivella.wasm also contains the C and C++ libraries of emscripten as Debian 13\n"
                    "packages them (emscripten); their licence is in the download's licenses\n"
                    "folder."),
        "machine": "Debian 12 or 13 (amd64)",
        "note": ("\nOn Debian 12 the build runs in a Debian 13 root that it makes for itself\n"
                 "(scripts/on-debian13.sh), as Qt for WebAssembly needs Debian 13's emscripten.\n"),
        "target": "web",
        "built": "builds Qt for WebAssembly",
        "dist": "build-web/dist/",
        "copying": "COPYING",
        "passing": ("whoever passes this copy on, or serves it from a web server, must pass\n"
                    "on that archive, or offer it from the same place, too"),
        "newline": "\n",
    },
}

README = """Quivella {version} {title}: the corresponding source
{underline}

This archive holds the complete source of {downloads}:

  quivella/   the program's source, {revision}
  qt6-base/   Debian's qt6-base source package {dsc}, from which the
              static Qt linked into {program} was built (dpkg-source -x
              unpacks it with Debian's patches)
{libraries}
{runtime}

To build the downloads again, on {machine}, from the folder this README
is in:

  QUIVELLA_QT_SOURCE="$PWD/qt6-base" make -C quivella {target}

The build installs the Debian packages it needs (scripts/install-deps.sh),
{built} from the qt6-base folder once into ~/.cache/quivella,
and writes the downloads to quivella/{dist}. Without
QUIVELLA_QT_SOURCE it fetches the same source package from Debian's archive.
quivella/README.md says more.
{note}"""


FAST_FLOAT = """  fast_float/ the headers of Debian's libfast-float-dev {version}, with
              which {program} reads numbers; their licence is in the
              download's licenses folder
"""


class Failure(Exception):
    pass


def run(*command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def own_history(project):
    """Whether the project folder is the top of a git repository of its own, as cmake/SourceDate.cmake asks."""
    try:
        top = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=project, capture_output=True, text=True)
    except FileNotFoundError:
        return False
    return top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(project)


def project_files(project):
    """(path, mode, data or link target, is link) of every file of the commit, or of the tree without history."""
    files = []
    if own_history(project):
        with tarfile.open(fileobj=io.BytesIO(run("git", "archive", "--format=tar", "HEAD", cwd=project))) as tar:
            for member in tar:
                if member.isfile():
                    files.append((member.name, member.mode, tar.extractfile(member).read(), False))
                elif member.issym():
                    files.append((member.name, 0o777, member.linkname, True))
        return files
    for folder, dirs, names in os.walk(project):
        relative = os.path.relpath(folder, project)
        # Python's caches, such as those the tests leave beside the harness, are no source.
        dirs[:] = [d for d in dirs if d != "__pycache__"]
        if relative == ".":
            dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build")]
            # A worktree's .git is a file naming the repository elsewhere.
            names = [n for n in names if n != ".git"]
        for name in names:
            path = os.path.join(folder, name)
            archived = os.path.normpath(os.path.join(relative, name))
            if os.path.islink(path):
                files.append((archived, 0o777, os.readlink(path), True))
            else:
                with open(path, "rb") as f:
                    files.append((archived, os.stat(path).st_mode, f.read(), False))
    return files


def qt_source(folder):
    """The .dsc in folder and the files it names, each checked against the .dsc's SHA-256."""
    dscs = sorted(n for n in os.listdir(folder) if n.endswith(".dsc"))
    if len(dscs) != 1:
        raise Failure(f"{folder} should hold one .dsc, holds {len(dscs)}")
    with open(os.path.join(folder, dscs[0]), encoding="utf-8") as f:
        match = re.search(r"^Checksums-Sha256:\n((?: .*\n)+)", f.read(), re.M)
    if not match:
        raise Failure(f"{dscs[0]} has no Checksums-Sha256 field")
    names = [dscs[0]]
    for line in match.group(1).splitlines():
        digest, _size, name = line.split()
        with open(os.path.join(folder, name), "rb") as f:
            if hashlib.file_digest(f, "sha256").hexdigest() != digest:
                raise Failure(f"{name} in {folder} does not have the SHA-256 its .dsc names")
        names.append(name)
    return dscs[0], names


def header_files(folder):
    """(name, bytes) of every file in the headers folder, in the order of their names."""
    found = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            raise Failure(f"{path} is no file: the headers folder should hold headers only")
        with open(path, "rb") as f:
            found.append((name, f.read()))
    if not found:
        raise Failure(f"{folder} holds no headers")
    return found


def read_text(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def main():
    if len(sys.argv) not in (8, 10) or sys.argv[1] not in DOWNLOADS or not sys.argv[5].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    kind, project, qt_folder, version, date, archive, source_txt = sys.argv[1:8]
    fast_float_folder, fast_float_version = sys.argv[8:] if len(sys.argv) == 10 else (None, None)
    download = {key: value.format(version=version) for key, value in DOWNLOADS[kind].items()}
    date = int(date)
    try:
        dsc, qt_names = qt_source(qt_folder)
        fast_float = header_files(fast_float_folder) if fast_float_folder else []
        history = own_history(project)
        revision = (f"commit {run('git', 'rev-parse', 'HEAD', cwd=project).decode().strip()}" if history
                    else "a source tree without its history")
        name = os.path.basename(archive)
        if not name.endswith(".tar.xz"):
            raise Failure(f"{name} should end in .tar.xz")
        top = name[:-len(".tar.xz")]
        with open(os.path.join(qt_folder, dsc), "rb") as f:
            dsc_digest = hashlib.sha256(f.read()).hexdigest()
        with open(__file__, "rb") as f:
            script_digest = hashlib.sha256(f.read()).hexdigest()
        key = "\n".join([LAYOUT, script_digest, kind, version, revision, str(date), dsc_digest,
                         run("git", "rev-parse", "HEAD^{tree}", cwd=project).decode().strip() if history else ""]
                        + ([fast_float_version] if fast_float else [])
                        + [f"{name} {hashlib.sha256(data).hexdigest()}" for name, data in fast_float])
        # What the archive was made of is noted beside SOURCE.txt, in the build's folder, not
        # beside the downloads.
        key_file = os.path.join(os.path.dirname(os.path.abspath(source_txt)), os.path.basename(archive) + ".key")
        if not history or not os.path.exists(archive) or read_text(key_file) != key:
            make_archive(archive, project, qt_folder, qt_names, fast_float, top, date,
                         readme(download, version, revision, dsc, fast_float_version if fast_float else None).encode())
            with open(key_file, "w") as f:
                f.write(key)
        with open(archive, "rb") as f:
            digest = hashlib.file_digest(f, "sha256").hexdigest()
        write_if_changed(source_txt, download["newline"].join([
            f"The source of this copy of Quivella {version}",
            "",
            f"Quivella is free software under the GNU General Public License version 3 or later ({download['copying']}),",
            "and it contains Qt and other parts under the licences in the licenses folder. The complete",
            "source that this build was made from, Qt's included, is the archive",
            "",
            f"  {name}",
            f"  SHA-256: {digest}",
            "",
            "It belongs to these downloads, and is published beside them wherever they are offered,",
            "to be found by the file name and SHA-256 above:",
            "",
            *(f"  {carrier}" for carrier in download["carriers"].split("\n")),
            "",
            f"{download['passing'][0].upper()}{download['passing'][1:]}.",
            "Its README.txt says how to build these downloads from it.",
            ""]).encode())
    except (Failure, OSError) as error:
        print(f"source-archive: {error}", file=sys.stderr)
        return 1
    return 0


def readme(download, version, revision, dsc, fast_float_version):
    title = f"Quivella {version} {download['title']}: the corresponding source"
    libraries = (FAST_FLOAT.format(version=fast_float_version, program=download["program"])
                 if fast_float_version else "")
    fields = dict(download, version=version, underline="=" * len(title), revision=revision, dsc=dsc,
                  libraries=libraries)
    return README.format(**fields)


def make_archive(archive, project, qt_folder, qt_names, fast_float, top, date, readme):
    entries = [(f"{top}/README.txt", 0o644, readme, False)]
    for path, mode, data, link in project_files(project):
        entries.append((f"{top}/quivella/{path}", mode, data, link))
    for name in qt_names:
        with open(os.path.join(qt_folder, name), "rb") as f:
            entries.append((f"{top}/qt6-base/{name}", 0o644, f.read(), False))
    for name, data in fast_float:
        entries.append((f"{top}/fast_float/{name}", 0o644, data, False))
    entries.sort(key=lambda entry: entry[0].encode())
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for path, mode, data, link in entries:
            info = tarfile.TarInfo(path)
            info.mtime, info.uid, info.gid, info.uname, info.gname = date, 0, 0, "", ""
            if link:
                info.type, info.linkname, info.mode = tarfile.SYMTYPE, data, 0o777
                tar.addfile(info)
            else:
                info.mode = 0o755 if mode & 0o111 else 0o644
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    compressed = lzma.compress(raw.getvalue(), format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC64, preset=0)
    with open(archive + ".part", "wb") as f:
        f.write(compressed)
    os.replace(archive + ".part", archive)


if __name__ == "__main__":
    sys.exit(main())
