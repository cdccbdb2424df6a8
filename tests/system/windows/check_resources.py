#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the resources of quivella.exe from the zip: the icon MAINICON in
every drawn size, the version resource and the manifest.

Usage: check_resources.py <zip> <work folder> <version> <copyright line>
Exit code 0: passed, 1: failed.
"""

import os
import re
import shutil
import subprocess
import sys
import zipfile

SIZES = [16, 20, 24, 32, 40, 48, 128, 256]
MANIFEST = [
    r'<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>',
    r'<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">system</dpiAwareness>',
    r'<requestedExecutionLevel level="asInvoker"',
    r'<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>',  # Windows 10 and 11
    r'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
]


def resource(exe, *selection):
    return subprocess.run(["wrestool", "-x", *selection, exe], stdout=subprocess.PIPE, check=True).stdout


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    version, copyright_line = sys.argv[3:]
    major, minor = (version.split(".") + ["0"])[:2]
    version_strings = {"ProductName": "Quivella", "FileDescription": "Physics of springs", "ProductVersion": version,
                       "FileVersion": version, "LegalCopyright": copyright_line}
    manifest_lines = MANIFEST + [f'name="Quivella" version="{major}.{minor}.0.0"']
    work = os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with zipfile.ZipFile(sys.argv[1]) as archive:
        archive.extract("Quivella/quivella.exe", work)
    exe = os.path.join(work, "Quivella", "quivella.exe")
    errors = []

    icon = os.path.join(work, "MAINICON.ico")
    with open(icon, "wb") as f:
        f.write(resource(exe, "--type=group_icon", "--name=MAINICON"))
    listing = subprocess.run(["icotool", "--list", icon], stdout=subprocess.PIPE, text=True).stdout
    found = sorted((int(w), int(d)) for w, d in re.findall(r"--width=(\d+) --height=\d+ --bit-depth=(\d+)", listing))
    if found != [(size, 32) for size in SIZES]:
        errors.append(f"MAINICON holds {found}, expected every size of {SIZES} in 32 bits")

    version = resource(exe, "--raw", "--type=version").decode("utf-16-le", errors="replace")
    for key, value in version_strings.items():
        if not re.search(re.escape(key) + r"\x00+" + re.escape(value) + r"\x00", version):
            errors.append(f"version resource: no {key} {value!r}")

    manifest = resource(exe, "--raw", "--type=24", "--name=1").decode("utf-8", errors="replace")
    errors += [f"manifest lacks {line}" for line in manifest_lines if line not in manifest]
    if "permonitor" in manifest.lower():
        errors.append("the manifest asks for per-monitor awareness")

    for error in errors:
        print(f"FAIL: {error}")
    if not errors:
        print(f"PASS: MAINICON in {len(SIZES)} sizes, version {version_strings['ProductVersion']}, manifest")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
