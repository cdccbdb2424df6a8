#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs Quivella with its setup program under Wine, silently, as a user
without administrator rights, and uninstalls it again.

Checks the files in %LOCALAPPDATA%\\Programs\\Quivella, the Start-menu
shortcut and its working folder, the entry under the current user's
Uninstall key, that the installed program starts from the shortcut's folder
and finds its document there, that /D= chooses another folder (one whose
names have spaces and non-ASCII letters, where the program starts and finds
its document too), and that the uninstaller leaves nothing behind.

Usage: install_windows.py <setup.exe> <wine-run> <work folder> <version> <zip>
Exit code 0: passed, 1: failed.
"""

import glob
import os
import shutil
import struct
import sys
import zipfile

from report import run_test
from session import Failure
from wine import Screen, open_help, register_pdf_viewer

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quivella"


def shipped_files(zip_path):
    """What an install must hold: the top of the zip's folder, which the build stages for both downloads,
    and the uninstaller the installer adds."""
    with zipfile.ZipFile(zip_path) as archive:
        names = {name.split("/")[1] for name in archive.namelist() if name.startswith("Quivella/") and
                 len(name.split("/")) > 1 and name.split("/")[1]}
    return names | {"uninstall.exe"}


def shortcut_working_folder(path):
    """The working folder stored in a Windows shortcut (.lnk) file."""
    data = open(path, "rb").read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    has_id_list, has_link_info, has_name, has_relative_path, has_working_dir, unicode = (
        flags & 1, flags & 2, flags & 4, flags & 8, flags & 16, flags & 0x80)
    offset = 0x4C
    if has_id_list:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if has_link_info:
        offset += struct.unpack_from("<I", data, offset)[0]
    width = 2 if unicode else 1
    for present in (has_name, has_relative_path):
        if present:
            offset += 2 + width * struct.unpack_from("<H", data, offset)[0]
    if not has_working_dir:
        return None
    count = struct.unpack_from("<H", data, offset)[0]
    text = data[offset + 2:offset + 2 + width * count]
    return text.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")


def registry_values(screen, key):
    """The values of a registry key as {name: data}, or None where the key does not exist."""
    result = screen.wine("reg", "query", key, check=False)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode(errors="replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


def run_setup(screen, *args):
    screen.wine(*args)
    screen.wait_for_wine()  # the uninstaller runs on from a copy of itself


def run(screen, checks, setup, version, files):
    screen.wine("wineboot", "--init")
    screen.wait_for_wine()
    users = screen.drive_c("users", os.environ.get("USER") or "root")
    if not os.path.isdir(users):
        users = [u for u in glob.glob(screen.drive_c("users", "*")) if not u.endswith("Public")][0]

    # The default folder, silently.
    run_setup(screen, setup, "/S")
    folder = os.path.join(users, "AppData", "Local", "Programs", "Quivella")
    installed = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if not checks.check(set(installed) == files, f"installed into {folder}: {', '.join(sorted(files))}",
                        f"it holds {installed}"):
        raise Failure("nothing more to check without the installed program")
    windows_folder = screen.wine("winepath", "-w", folder).stdout.decode().strip()

    shortcut = os.path.join(users, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                            "Quivella.lnk")
    working = shortcut_working_folder(shortcut) if os.path.isfile(shortcut) else None
    checks.check((working or "").lower() == windows_folder.lower(),
                 f"the Start-menu shortcut Quivella starts in {windows_folder}",
                 f"{shortcut} starts in {working!r}" if working is not None else f"there is no {shortcut}")

    values = registry_values(screen, UNINSTALL_KEY) or {}
    expected = {"DisplayName": "Quivella", "DisplayVersion": version, "Publisher": "The Quivella developers",
                "DisplayIcon": windows_folder + r"\quivella.exe,0",
                "UninstallString": f'"{windows_folder}\\uninstall.exe"'}
    wrong = {k: values.get(k) for k, v in expected.items() if (values.get(k) or "").lower() != v.lower()}
    checks.check(not wrong and int(values.get("EstimatedSize", "0"), 0) >= 1000,
                 "the uninstall entry names the program, its version, publisher, icon, uninstaller and size",
                 f"wrong: {wrong}, size {values.get('EstimatedSize')}; all: {values}")

    # The installed program, started in the shortcut's folder, finds its document there.
    problem = screen.start_xvfb()
    if problem:
        raise Failure(f"no X server ({problem}); scripts/install-deps installs Xvfb")
    register_pdf_viewer(screen)
    screen.set_dpi(96)
    screen.start_windows_program(os.path.join(folder, "quivella.exe"))
    screen.wait_for_main_window()
    asked = open_help(screen)
    checks.check(asked.lower() == windows_folder.lower() + "\\quivella.pdf",
                 "the installed program started and Help opened its document", f"it opened {asked!r}")
    screen.end_program()

    run_setup(screen, os.path.join(folder, "uninstall.exe"), "/S")
    left = [p for p in (folder, shortcut) if os.path.exists(p)]
    entry = registry_values(screen, UNINSTALL_KEY)
    checks.check(not left and entry is None,
                 "the uninstaller removed the files, the folder, the shortcut and the uninstall entry",
                 f"it left {left} and the uninstall entry {entry}")

    # Another folder with /D=, which takes the rest of the command line:
    # one with spaces and non-ASCII letters in its names, as a school's
    # may have. The program started there finds its document there.
    chosen_windows = "C:\\Schule\\Programme für Physik\\Quivella"
    # Wine quotes an argument that holds spaces, and NSIS reads /D= only
    # unquoted, to the end of the line: the folder goes word by word.
    run_setup(screen, setup, "/S", *("/D=" + chosen_windows).split(" "))
    chosen = screen.drive_c("Schule", "Programme für Physik", "Quivella")
    installed = sorted(os.listdir(chosen)) if os.path.isdir(chosen) else []
    if not checks.check(set(installed) == files, f"/D= installed into {chosen_windows}", f"it holds {installed}"):
        return
    screen.start_windows_program(os.path.join(chosen, "quivella.exe"))
    screen.wait_for_main_window()
    asked = open_help(screen)
    checks.check(asked.lower() == chosen_windows.lower() + "\\quivella.pdf",
                 f"the program installed into {chosen_windows} started and Help opened its document",
                 f"it opened {asked!r}")
    screen.end_program()
    run_setup(screen, os.path.join(chosen, "uninstall.exe"), "/S")
    checks.check(not os.path.exists(chosen) and os.path.isdir(screen.drive_c("Schule", "Programme für Physik")),
                 "the uninstaller of a /D= install removed only its own folder")


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    setup, wine_run, work, version, zip_path = sys.argv[1:]
    wine_run, work = os.path.abspath(wine_run), os.path.abspath(work)
    files = shipped_files(zip_path)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    screen = Screen("", wine_run, work)
    return run_test(screen, lambda checks: run(screen, checks, setup, version, files))


if __name__ == "__main__":
    sys.exit(main())
