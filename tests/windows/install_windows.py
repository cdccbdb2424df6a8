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

Usage: install_windows.py <setup.exe> <wine-run> <work folder>
Exit code 0: passed, 1: failed.
"""

import glob
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_windows  # noqa: E402
from drive_window import Failure, log  # noqa: E402

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quivella"
FILES = {"quivella.exe", "Quivella.pdf", "COPYING", "uninstall.exe", "licenses"}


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


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    setup, wine_run, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    screen = drive_windows.Screen("", wine_run, work)
    try:
        screen.wine("wineboot", "--init")
        screen.wait_for_wine()
        users = screen.drive_c("users", os.environ.get("USER") or "root")
        if not os.path.isdir(users):
            users = [u for u in glob.glob(screen.drive_c("users", "*")) if not u.endswith("Public")][0]

        # The default folder, silently.
        run_setup(screen, setup, "/S")
        folder = os.path.join(users, "AppData", "Local", "Programs", "Quivella")
        if not os.path.isdir(folder) or set(os.listdir(folder)) != FILES:
            raise Failure(f"installed into {folder}: {os.listdir(folder) if os.path.isdir(folder) else 'nothing'}")
        windows_folder = screen.wine("winepath", "-w", folder).stdout.decode().strip()
        log(f"installed into {windows_folder}: {', '.join(sorted(FILES))}")

        shortcut = os.path.join(users, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                "Quivella.lnk")
        if not os.path.isfile(shortcut):
            raise Failure(f"no Start-menu shortcut {shortcut}")
        working = shortcut_working_folder(shortcut)
        if (working or "").lower() != windows_folder.lower():
            raise Failure(f"the shortcut starts in {working!r}, expected {windows_folder!r}")
        log(f"the Start-menu shortcut Quivella starts in {working}")

        values = registry_values(screen, UNINSTALL_KEY) or {}
        expected = {"DisplayName": "Quivella", "DisplayVersion": "1.0", "Publisher": "The Quivella developers",
                    "DisplayIcon": windows_folder + r"\quivella.exe,0",
                    "UninstallString": f'"{windows_folder}\\uninstall.exe"'}
        wrong = {k: values.get(k) for k, v in expected.items() if (values.get(k) or "").lower() != v.lower()}
        if wrong or int(values.get("EstimatedSize", "0"), 0) < 1000:
            raise Failure(f"uninstall entry wrong: {wrong}, size {values.get('EstimatedSize')}; all: {values}")
        log(f"uninstall entry: {', '.join(f'{k}={values[k]}' for k in sorted(values))}")

        # The installed program, started in the shortcut's folder, finds its document there.
        problem = screen.start_xvfb()
        if problem:
            raise Failure(f"no X server ({problem}); scripts/install-deps installs Xvfb")
        drive_windows.register_pdf_viewer(screen)
        screen.set_dpi(96)
        screen.start_windows_program(os.path.join(folder, "quivella.exe"))
        screen.wait_for_main_window()
        asked = drive_windows.open_help(screen)
        if asked.lower() != windows_folder.lower() + "\\quivella.pdf":
            raise Failure(f"the installed program opened {asked!r}")
        log(f"the installed program started and Help opened {asked}")
        screen.end_program()

        run_setup(screen, os.path.join(folder, "uninstall.exe"), "/S")
        left = [p for p in (folder, shortcut) if os.path.exists(p)]
        if left or registry_values(screen, UNINSTALL_KEY) is not None:
            raise Failure(f"the uninstaller left {left} and the uninstall entry "
                          f"{registry_values(screen, UNINSTALL_KEY)}")
        log("the uninstaller removed the files, the folder, the shortcut and the uninstall entry")

        # Another folder with /D=, which takes the rest of the command line:
        # one with spaces and non-ASCII letters in its names, as a school's
        # may have. The program started there finds its document there.
        chosen_windows = "C:\\Schule\\Programme für Physik\\Quivella"
        # Wine quotes an argument that holds spaces, and NSIS reads /D= only
        # unquoted, to the end of the line: the folder goes word by word.
        run_setup(screen, setup, "/S", *("/D=" + chosen_windows).split(" "))
        chosen = screen.drive_c("Schule", "Programme für Physik", "Quivella")
        if not os.path.isdir(chosen) or set(os.listdir(chosen)) != FILES:
            raise Failure(f"/D= installed into {chosen}: {os.listdir(chosen) if os.path.isdir(chosen) else 'nothing'}")
        screen.start_windows_program(os.path.join(chosen, "quivella.exe"))
        screen.wait_for_main_window()
        asked = drive_windows.open_help(screen)
        if asked.lower() != chosen_windows.lower() + "\\quivella.pdf":
            raise Failure(f"the program installed into {chosen_windows} opened {asked!r}")
        screen.end_program()
        log(f"the program installed into {chosen_windows} started and Help opened {asked}")
        run_setup(screen, os.path.join(chosen, "uninstall.exe"), "/S")
        if os.path.exists(chosen) or not os.path.isdir(screen.drive_c("Schule", "Programme für Physik")):
            raise Failure("the uninstaller of a /D= install left its folder or removed the folder above it")
        log(f"/D= installed into {chosen_windows}, and its uninstaller removed only that folder")
        log("PASS")
        return 0
    except (Failure, subprocess.TimeoutExpired) as error:
        log(f"FAIL: {error}")
        if screen.app is not None:
            log("the program said:\n" + screen.program_output())
        return 1
    finally:
        if screen.app is not None:
            screen.end_program()
        screen.stop()


if __name__ == "__main__":
    sys.exit(main())
