# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks of a download's source archive (tools/source_archive.py) and of the
SOURCE.txt that names it, shared by the Windows and the browser downloads.

- SOURCE.txt, in the staged folder and the zip, names the archive and its
  true SHA-256.
- The archive holds every file of the commit, and the .dsc of Qt's source
  package with its tarballs, which match the .dsc's checksums; the .dsc is
  the one the Qt was built from; its entries are sorted, dated by the
  downloads' date and owned by 0; made again, it has the same bytes.
- Where the program contains fast_float, the archive holds its headers as
  the build compiled them, and its README names Debian's package version.
"""

import hashlib
import os
import re
import shutil
import subprocess
import tarfile

from session import log


def check_source_txt(checks, stage, zipped, top, archive):
    """SOURCE.txt of the staged folder, and that of the zip under top, name archive and its SHA-256."""
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    path = os.path.join(stage, "SOURCE.txt")
    text = open(path, "rb").read().decode() if os.path.isfile(path) else ""
    checks.check(os.path.basename(archive) in text and f"SHA-256: {digest}" in text,
                 f"SOURCE.txt names {os.path.basename(archive)} and its SHA-256 {digest}", text)
    checks.check(zipped.get(f"{top}/SOURCE.txt") == text.encode(), "the zip holds the staged SOURCE.txt")


def check_names_downloads(checks, label, text, downloads):
    """A licence text names every download the source belongs to, wherever its lines break, and no web
    address: the project has no site, and the source is found beside the downloads by name and SHA-256."""
    flowing = " ".join(text.split())
    missing = [d for d in downloads if d not in flowing]
    addresses = re.findall(r"\S*(?:://|example\.(?:org|com|net))\S*", flowing)
    checks.check(not missing and not addresses, f"{label} names {', '.join(downloads)} and no web address",
                 f"it does not name {missing}; addresses {addresses}: {text}")


def git_blobs(project):
    """{path: (mode, blob id)} of the files of HEAD, or None for a tree without history of its own."""
    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=project, capture_output=True, text=True)
    if top.returncode != 0 or os.path.realpath(top.stdout.strip()) != os.path.realpath(project):
        return None
    listing = subprocess.run(["git", "ls-tree", "-r", "-z", "HEAD"], cwd=project, capture_output=True,
                             check=True).stdout.decode()
    blobs = {}
    for line in filter(None, listing.split("\0")):
        info, path = line.split("\t", 1)
        mode, kind, blob = info.split()
        if kind == "blob":
            blobs[path] = (mode, blob)
    return blobs


def dsc_checksums(text):
    """[(algorithm, digest, name)] of the .dsc's Files (MD5), Checksums-Sha1 and Checksums-Sha256 fields."""
    found = []
    for field, algorithm in (("Files", "md5"), ("Checksums-Sha1", "sha1"), ("Checksums-Sha256", "sha256")):
        match = re.search(rf"^{field}:\n((?: .*\n)+)", text, re.M)
        for line in match.group(1).splitlines() if match else []:
            digest, _size, name = line.split()
            found.append((algorithm, digest, name))
    return found


def check_archive(checks, kind, project, archive, version, date, qt_source, prefix, work, fast_float=None):
    """The archive of the downloads of kind (windows, web), made from project and qt_source for the Qt at prefix,
    and where fast_float is (headers folder, Debian version), with those headers."""
    top = os.path.basename(archive).removesuffix(".tar.xz") + "/"
    members, contents = [], {}
    with tarfile.open(archive) as tar:
        for member in tar:
            members.append(member)
            if member.isfile():
                contents[member.name] = tar.extractfile(member).read()
    names = [m.name for m in members]
    checks.check(names == sorted(names, key=str.encode) and all(n.startswith(top) for n in names),
                 f"the archive's entries are sorted, all under {top}")
    odd = [m.name for m in members if m.mtime != date or m.uid or m.gid or m.uname or m.gname]
    checks.none_of(f"every entry is dated {date} (the downloads' date) and owned by 0", odd)
    build = f"make -C quivella {kind}".encode()
    checks.check(build in contents.get(f"{top}README.txt", b""),
                 f"the archive has a README saying how to build the downloads ({build.decode()})")

    blobs = git_blobs(project)
    source = "the commit's files as committed"
    if blobs is None:
        source = "the tree's files as they are"
        log(f"NOTE: {project} has no history of its own here; the archive holds the tree, "
            "checked against the tree's files")
        blobs = {}
        for folder, dirs, files in os.walk(project):
            relative = os.path.relpath(folder, project)
            dirs[:] = [d for d in dirs if d != "__pycache__"]
            if relative == ".":
                dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build")]
                files = [f for f in files if f != ".git"]
            for name in files:
                path = os.path.normpath(os.path.join(relative, name))
                if not os.path.islink(os.path.join(project, path)):
                    data = open(os.path.join(project, path), "rb").read()
                    blobs[path] = ("100644", hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest())
    problems = []
    for path, (mode, blob) in sorted(blobs.items()):
        data = contents.get(f"{top}quivella/{path}")
        if data is None:
            problems.append(f"{path} is missing")
        elif mode != "120000" and hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest() != blob:
            problems.append(f"{path} differs")
    checks.none_of(f"the archive holds {source}, {len(blobs)} of them", problems
                   if blobs else ["no files found to compare"])

    dscs = [n for n in contents if n.startswith(f"{top}qt6-base/") and n.endswith(".dsc")]
    if not checks.check(len(dscs) == 1, "the archive holds one .dsc of qt6-base", ", ".join(dscs)):
        return
    dsc = contents[dscs[0]]
    sums = dsc_checksums(dsc.decode())
    problems = [f"{name}: {algorithm} differs" for algorithm, digest, name in sums
                if hashlib.new(algorithm, contents.get(f"{top}qt6-base/{name}", b"")).hexdigest() != digest]
    tarballs = {name for _, _, name in sums}
    checks.none_of(f"the archived tarballs ({', '.join(sorted(tarballs))}) have the .dsc's MD5, SHA-1 and SHA-256",
                   problems if tarballs else ["the .dsc names no files"])
    cached = open(os.path.join(qt_source, os.path.basename(dscs[0])), "rb").read()
    checks.check(dsc == cached, "the archived .dsc is the one the build's Qt source came from")
    built_from = os.path.join(prefix, "qt6-base.dsc")
    if os.path.isfile(built_from):
        checks.check(open(built_from, "rb").read() == dsc, "the archived .dsc is the one the Qt was built from")
    else:
        log(f"NOTE: {prefix} was built before Qt recorded its source package; "
            "the build checked the version its log names, and this test the cached source only")

    archived = sorted(n.removeprefix(f"{top}fast_float/") for n in contents if n.startswith(f"{top}fast_float/"))
    if fast_float:
        folder, package_version = fast_float
        headers = sorted(os.listdir(folder))
        differ = sorted(set(headers) ^ set(archived))
        for name in headers:
            with open(os.path.join(folder, name), "rb") as f:
                if name in archived and contents[f"{top}fast_float/{name}"] != f.read():
                    differ.append(f"{name} differs")
        checks.none_of(f"the archive holds the {len(headers)} fast_float headers the build compiled, as compiled",
                       differ if headers else ["no headers found to compare"])
        named = f"libfast-float-dev {package_version}".encode()
        checks.check(named in contents.get(f"{top}README.txt", b""),
                     f"the archive's README names fast_float's Debian package, libfast-float-dev {package_version}")
    else:
        checks.none_of("the archive holds no fast_float headers, which the program does not contain", archived)

    again = os.path.join(work, "again", os.path.basename(archive))
    shutil.rmtree(os.path.dirname(again), ignore_errors=True)
    os.makedirs(os.path.dirname(again))
    subprocess.run([os.path.join(project, "tools", "source_archive.py"), kind, project, qt_source, version,
                    str(date), again, os.path.join(work, "again", "SOURCE.txt")]
                   + (list(fast_float) if fast_float else []), check=True)
    checks.check(open(again, "rb").read() == open(archive, "rb").read(),
                 "the archive made again has the same bytes")
