#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs Quivella with its setup program under Wine, silently, and
uninstalls it again, in one Wine prefix, case after case:

- installs (per user into the default folder, for all users, with /D= into
  a folder whose names have spaces and non-ASCII letters, with /D= into a
  teacher's folder that holds files of its own): the files, the Start-menu
  shortcut and its working folder, the uninstall entry under HKCU or HKLM,
  the installed program started from the shortcut's folder finding its
  document, and an uninstall that leaves nothing it wrote and every file it
  did not;
- second runs: each installs over the copy the first one made, one copy and
  one entry, a file only the old list names gone, a file of the user's
  kept; a folder that holds other files, and so does its Quivella, refused;
- a running copy: setup and the uninstaller fail and change nothing; a
  copy running from another folder does not stop them. Wine, like Windows,
  refuses to open the running file for writing, and the program holds its
  folder's mutex too: the test cannot tell which of the two the installer saw;
- uninstall.exe /S without _?=, as Explorer starts it: its copy in the
  temporary folder removes everything, and then itself;
- every uninstall runs the command the uninstall entry registers
  (QuietUninstallString): its exit code is the outcome, and once it has
  ended nothing is left, no copy of the uninstaller in the temporary folder,
  no folder the install made; a folder that was there before stays;
- /D= in the forms administrators write it (quoted, unquoted, before other
  switches), each honoured or refused with exit code 4 and nothing written;
  an unknown switch refused with 8;
- a newer version installed: refused with 6 and nothing changed, unless
  /AllowDowngrade;
- /S /AllUsers by a user without administrator rights (QUIVELLA_SETUP_AS_USER
  takes Wine's user for one): the elevated copy runs silently, and its exit
  code is Setup's.

Usage: install_windows.py <setup.exe> <wine-run.sh> <work folder> <version> <zip>
Exit code 0: passed, 1: failed.
"""

import configparser
import glob
import os
import shutil
import struct
import subprocess
import sys
import time
import zipfile

from report import run_test
from session import Failure
from wine import Screen, open_help, register_pdf_viewer

UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quivella"
LIST_FILE = "uninstall.ini"
UNINSTALLER = "uninstall.exe"
USER_START_MENU = r"AppData\Roaming\Microsoft\Windows\Start Menu\Programs"
COMMON_START_MENU = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
# Setup's exit codes, as docs/windows.md gives them.
EXIT_RUNNING, EXIT_FOLDER, EXIT_NEWER, EXIT_USAGE = 3, 4, 6, 8
# How long the uninstaller's last step may take to remove its own file.
CLEANUP_TIMEOUT = 90

# A teacher's folder: files of the same names as the program's, which no
# install or uninstall may touch.
TEACHERS_FILES = {r"C:\Unterricht\COPYING": "Meine eigenen Regeln für den Physikraum.\n",
                  r"C:\Unterricht\Quivella.pdf": "kein PDF, sondern ein Arbeitsblatt\n",
                  r"C:\Unterricht\licenses\my-own-notes.txt": "Lizenzen der Schule, von Hand geführt.\n"}

# Silent installs, each uninstalled again: the extra command-line words, the
# folder the copy must land in, whether it is for all users, the teacher's
# files the folder held beforehand (None: a folder), and the folders above it
# that the install makes and its uninstall removes.
INSTALLS = [
    ("per user, into the default folder", [], None, False, {}, []),
    ("for all users", ["/AllUsers"], r"C:\Program Files\Quivella", True, {}, []),
    ("with /D= into a folder with spaces and non-ASCII letters", [r"/D=C:\Schule\Programme für Physik\Quivella"],
     r"C:\Schule\Programme für Physik\Quivella", False, {}, [r"C:\Schule\Programme für Physik", r"C:\Schule"]),
    ("with /D= into an empty folder the administrator made", [r"/D=C:\Bereit"], r"C:\Bereit", False,
     {r"C:\Bereit": None}, []),
    ("with /D= into a teacher's folder that holds files of its own", [r"/D=C:\Unterricht"],
     r"C:\Unterricht\Quivella", False, TEACHERS_FILES, []),
]

# Two silent runs: the words of the first and of the second, and the folder
# the one copy must be in after both.
UPGRADES = [
    ("/S again after /D=", [r"/D=C:\Apps\Quivella"], [], r"C:\Apps\Quivella", False),
    ("/S /AllUsers again", ["/AllUsers"], ["/AllUsers"], r"C:\Program Files\Quivella", True),
    ("/D= into its own folder again", [r"/D=C:\Apps\Quivella"], [r"/D=C:\Apps\Quivella"], r"C:\Apps\Quivella", False),
    ("/D= elsewhere moves the copy", [r"/D=C:\Apps\Quivella"], [r"/D=C:\Apps\Neu"], r"C:\Apps\Neu", False),
]


# Setup's command line as an administrator's script writes it (after the
# quoted setup.exe), the folder the copy must land in and whether it is for
# all users, or None and the exit code of a refusal that writes nothing.
NOTES = r"C:\notes.txt"
COMMAND_LINES = [
    ("/D= unquoted, spaces and all, last", r"/S /D=C:\Mit Leerzeichen\Quivella", r"C:\Mit Leerzeichen\Quivella", False),
    ("/D= with its folder quoted", r'/S /D="C:\Mit Leerzeichen\Quivella"', r"C:\Mit Leerzeichen\Quivella", False),
    ("the whole /D= word quoted", r'/S "/D=C:\Mit Leerzeichen\Quivella"', r"C:\Mit Leerzeichen\Quivella", False),
    ("/D= before another switch", r"/S /D=C:\Apps\Quivella /AllUsers", r"C:\Apps\Quivella", True),
    ("/D= quoted before /S", r'/D="C:\Mit Leerzeichen\Quivella" /S', r"C:\Mit Leerzeichen\Quivella", False),
    ("/D= with / for \\ and a trailing one", r"/S /D=C:/Apps/Quivella/", r"C:\Apps\Quivella", False),
    ("/D= naming a file", r"/S /D=C:\notes.txt", None, EXIT_FOLDER),
    ("/D= below a file", r'/S "/D=C:\notes.txt\Quivella"', None, EXIT_FOLDER),
    ("/D= not a full path", r"/S /D=Quivella", None, EXIT_FOLDER),
    ("/D= with a character no name may hold", r"/S /D=C:\Apps\Quiv?lla", None, EXIT_FOLDER),
    ("/D= on a drive there is not", r"/S /D=Q:\Quivella", None, EXIT_FOLDER),
    ("/D= empty", r"/S /D=", None, EXIT_FOLDER),
    ("an unknown switch (a misspelt /AllUsers)", r"/S /AllUser", None, EXIT_USAGE),
]


def shipped_files(zip_path):
    """What an install must hold: the zip's folder, which the build stages for both downloads, and the
    uninstaller and its list that the installer adds; relative Windows paths, in lower case."""
    with zipfile.ZipFile(zip_path) as archive:
        names = {name.split("/", 1)[1].replace("/", "\\").lower() for name in archive.namelist()
                 if name.startswith("Quivella/") and not name.endswith("/") and name.split("/", 1)[1]}
    return names | {UNINSTALLER, LIST_FILE}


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


class Machine:
    """The Wine prefix as Windows sees it: paths, the registry, setup and uninstall runs."""

    def __init__(self, screen, setup):
        self.screen, self.setup = screen, setup
        users = screen.drive_c("users", os.environ.get("USER") or "root")
        if not os.path.isdir(users):
            users = [u for u in glob.glob(screen.drive_c("users", "*")) if not u.endswith("Public")][0]
        self.user_home = "C:\\users\\" + os.path.basename(users)
        self.user_folder = self.user_home + r"\AppData\Local\Programs\Quivella"

    def path(self, windows):
        """The Linux path of a path on Wine's drive C:."""
        if not windows.lower().startswith("c:\\"):
            raise Failure(f"not a path on C: {windows}")
        return self.screen.drive_c(*windows[3:].split("\\"))

    def exists(self, windows):
        return os.path.lexists(self.path(windows))

    def shortcut(self, all_users):
        return (COMMON_START_MENU if all_users else self.user_home + "\\" + USER_START_MENU) + r"\Quivella.lnk"

    def entry(self, all_users):
        """The values of the uninstall entry as {name: data}, or None where there is none."""
        key = ("HKLM\\" if all_users else "HKCU\\") + UNINSTALL_KEY
        # reg writes in the console's code page, which is 437 under en_US.
        # Under load a reg now and then fails without having looked (its
        # wineserver still ending): only its own answer that the key is not
        # there means no entry.
        for _ in range(3):
            result = self.screen.wine("reg", "query", key, check=False)
            output = result.stdout.decode("cp437")
            if result.returncode == 0 or "Unable to find the specified registry key" in output:
                break
            self.screen.wait_for_wine()
        else:
            raise Failure(f"reg query {key} failed three times ({result.returncode}): "
                          f"{output.strip()} {result.stderr.decode(errors='replace').strip()}")
        if result.returncode != 0:
            return None
        values = {}
        for line in output.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values

    def run_line(self, line):
        """Setup with the rest of its command line exactly as written, run by cmd from a batch file as an
        administrator's script runs it; its exit code. The line is ASCII: cmd reads it in the console's
        code page."""
        bat = self.path(r"C:\deploy.bat")
        # Setup is copied to a folder whose name cmd reads in any code page:
        # the build's may hold letters that the console's has not.
        setup = self.path(r"C:\deploy-setup.exe")
        shutil.copyfile(self.setup, setup)
        with open(bat, "w", encoding="ascii", newline="\r\n") as out:
            out.write(f'@echo off\n"C:\\deploy-setup.exe" {line}\nexit /b %errorlevel%\n')
        code = self.screen.wine("cmd", "/c", r"C:\deploy.bat", check=False).returncode
        self.screen.wait_for_wine()
        os.remove(bat)
        os.remove(setup)
        return code

    def run_setup(self, words, program_runs=False, env=None):
        """Setup with /S and the given words; its exit code. /D= takes the rest of the line unquoted,
        and Wine would quote a word with spaces: the folder goes word by word. While the program runs,
        the prefix's processes are not all waited for."""
        args = ["/S"]
        for word in words:
            args += word.split(" ") if word.startswith("/D=") else [word]
        code = self.screen.wine(self.setup, *args, check=False, env=env).returncode
        if not program_runs:
            self.screen.wait_for_wine()
        return code

    def uninstall(self, all_users, program_runs=False):
        """The silent uninstall the entry registers, run as a deployment tool runs it; its exit code. The
        command's words go one by one: Wine puts them together unquoted, as they stand in the entry."""
        command = (self.entry(all_users) or {}).get("QuietUninstallString", "")
        if not command.startswith('"') or '"' not in command[1:]:
            raise Failure(f"the uninstall entry registers no quoted silent uninstall: {command!r}")
        exe, rest = command[1:].split('"', 1)
        code = self.screen.wine(exe, *rest.split(), check=False).returncode
        if not program_runs:
            self.screen.wait_for_wine()
        return code

    def wait_cleanup(self, folder, program_runs=False):
        """Until the uninstaller's own file has gone, which a step of its own removes once it has ended;
        whether it went."""
        deadline = time.monotonic() + CLEANUP_TIMEOUT
        while self.exists(folder + "\\" + UNINSTALLER) and time.monotonic() < deadline:
            time.sleep(0.5)
        if not program_runs:
            self.screen.wait_for_wine()
        return not self.exists(folder + "\\" + UNINSTALLER)

    def temporary_leftovers(self):
        """What NSIS's uninstallers left in the user's temporary folder."""
        temp = self.path(self.user_home + r"\Temp")
        return sorted(n for n in os.listdir(temp) if n.lower().startswith("~nsu")) if os.path.isdir(temp) else []

    def installed_files(self, folder):
        """Relative paths of every file below the folder, in lower case."""
        top = self.path(folder)
        return {os.path.relpath(os.path.join(d, f), top).replace("/", "\\").lower()
                for d, _, files in os.walk(top) for f in files}

    def snapshot(self, folder):
        """Every file below the folder with its size and time, to show that nothing changed."""
        top = self.path(folder)
        return {os.path.join(d, f): (os.stat(os.path.join(d, f)).st_size, os.stat(os.path.join(d, f)).st_mtime_ns)
                for d, _, files in os.walk(top) for f in files}

    def listed(self, folder):
        """The install's list of its files, as configparser reads it."""
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        with open(self.path(folder + "\\" + LIST_FILE), encoding="utf-16") as text:
            parser.read_file(text)
        return parser


def processes():
    """The command lines of this machine's processes, Wine's included."""
    return subprocess.run(["ps", "-eo", "args"], stdout=subprocess.PIPE, check=True).stdout.decode(
        errors="replace").splitlines()


def check_install(checks, machine, what, folder, all_users, files, version):
    """One copy in folder with its files, shortcut and entry."""
    installed = machine.installed_files(folder) if machine.exists(folder) else set()
    if not checks.check(installed == files, f"{what}: the files are in {folder}",
                        f"missing {sorted(files - installed)}, more {sorted(installed - files)}"):
        return False
    shortcut = machine.shortcut(all_users)
    working = shortcut_working_folder(machine.path(shortcut)) if machine.exists(shortcut) else None
    checks.check((working or "").lower() == folder.lower(), f"{what}: the shortcut {shortcut} starts in {folder}",
                 f"it starts in {working!r}" if working is not None else "there is no shortcut")
    values = machine.entry(all_users) or {}
    expected = {"DisplayName": "Quivella", "DisplayVersion": version, "Publisher": "The Quivella developers",
                "DisplayIcon": folder + r"\quivella.exe,0", "InstallLocation": folder,
                "UninstallString": f'"{folder}\\{UNINSTALLER}" _?={folder}',
                "QuietUninstallString": f'"{folder}\\{UNINSTALLER}" /S _?={folder}'}
    wrong = {k: values.get(k) for k, v in expected.items() if (values.get(k) or "").lower() != v.lower()}
    # The project has no web site: no link in Apps may lead anywhere.
    links = sorted(k for k in values if k in ("URLInfoAbout", "URLUpdateInfo", "HelpLink", "HelpTelephone"))
    checks.check(not wrong and not links and int(values.get("EstimatedSize", "0"), 0) >= 1000,
                 f"{what}: the uninstall entry under {'HKLM' if all_users else 'HKCU'} names the program, its version, "
                 "publisher, icon, folder, in-place uninstaller and size, and no web address",
                 f"wrong: {wrong}; links {links}; all: {values}")
    other = machine.entry(not all_users)
    checks.check(other is None, f"{what}: no uninstall entry under {'HKCU' if all_users else 'HKLM'}", f"{other}")
    mode = machine.listed(folder).get("Install", "Mode", fallback=None)
    checks.check(mode == ("AllUsers" if all_users else "CurrentUser"), f"{what}: the list records the mode",
                 f"it says {mode!r}")
    return True


def check_help(checks, screen, machine, what, folder):
    """The installed program, started in its folder as the shortcut starts it, opens its document."""
    screen.start_windows_program(machine.path(folder + r"\quivella.exe"))
    screen.wait_for_main_window()
    asked = open_help(screen)
    checks.check(asked.lower() == folder.lower() + "\\quivella.pdf",
                 f"{what}: the installed program started and Help opened its document", f"it opened {asked!r}")
    screen.end_program()


def uninstall_and_check(checks, machine, what, folder, all_users, kept, made=()):
    """The registered silent uninstall: exit code 0, and then nothing of the copy left (check_gone)."""
    code = machine.uninstall(all_users)
    checks.check(code == 0, f"{what}: the registered silent uninstall exits with 0", f"exit code {code}")
    gone = machine.wait_cleanup(folder)
    checks.check(gone, f"{what}: {UNINSTALLER} removes itself once it has ended",
                 f"{folder}\\{UNINSTALLER} is still there after {CLEANUP_TIMEOUT} s")
    check_gone(checks, machine, what, folder, all_users, kept, made)


def check_gone(checks, machine, what, folder, all_users, kept, made=()):
    """Nothing of the copy left, and the files it did not write as they were; the folder stays only
    where it holds some of those. The folders the install made above its own go too; no copy of the
    uninstaller stays in the temporary folder."""
    own = {p[len(folder) + 1:].lower() for p in kept if p.lower().startswith(folder.lower() + "\\")}
    left = [p for p in (folder, machine.shortcut(all_users), *made) if machine.exists(p)]
    left += machine.temporary_leftovers()
    if (own or folder in kept) and left[:1] == [folder] and machine.installed_files(folder) == own:
        left.pop(0)
    entry = machine.entry(all_users)
    checks.check(not left and entry is None, f"{what}: the uninstaller removed its files, folder, shortcut and entry",
                 f"it left {left} and the entry {entry}")
    changed = [p for p, text in kept.items() if not machine.exists(p) or
               (text is not None and open(machine.path(p), encoding="utf-8").read() != text)]
    if kept:
        checks.check(not changed, f"{what}: the teacher's own files are untouched", f"changed or gone: {changed}")


def write_files(machine, files):
    """Writes the files; None makes an empty folder."""
    for windows, text in files.items():
        if text is None:
            os.makedirs(machine.path(windows), exist_ok=True)
            continue
        os.makedirs(os.path.dirname(machine.path(windows)), exist_ok=True)
        with open(machine.path(windows), "w", encoding="utf-8") as out:
            out.write(text)


def installs(checks, screen, machine, files, version):
    for what, words, folder, all_users, before, made in INSTALLS:
        folder = folder or machine.user_folder
        write_files(machine, before)
        code = machine.run_setup(words)
        checks.check(code == 0, f"{what}: setup succeeded", f"exit code {code}")
        changed = [p for p, text in before.items()
                   if text is not None and open(machine.path(p), encoding="utf-8").read() != text]
        checks.check(not changed, f"{what}: the install left the folder's own files as they were", f"{changed}")
        if check_install(checks, machine, what, folder, all_users, files, version):
            check_help(checks, screen, machine, what, folder)
            uninstall_and_check(checks, machine, what, folder, all_users, before, made)
        else:
            check_gone(checks, machine, what, folder, all_users, before, made)
        for path, text in before.items():
            if text is None:
                os.rmdir(machine.path(path))
            else:
                os.remove(machine.path(path))


def upgrades(checks, machine, files, version):
    for what, first, second, folder, all_users in UPGRADES:
        machine.run_setup(first)
        old = first_folder(machine, first, all_users)
        # What an older version left: a file its list names, which this one no longer ships, and one of the user's.
        listed = machine.listed(old)
        listed["Files"][str(len(listed["Files"]) + 1)] = "old-notes.txt"
        with open(machine.path(old + "\\" + LIST_FILE), "w", encoding="utf-16") as out:
            listed.write(out)
        write_files(machine, {old + r"\old-notes.txt": "an older version's\n", old + r"\mine.txt": "the user's\n"})
        code = machine.run_setup(second)
        checks.check(code == 0, f"{what}: the second setup succeeded", f"exit code {code}")
        check_install(checks, machine, what, folder, all_users, files | ({"mine.txt"} if old == folder else set()),
                      version)
        others = [f for f in {machine.user_folder, r"C:\Program Files\Quivella", old} - {folder} if machine.exists(f)]
        checks.check(others == [] if old == folder else others == [old] and
                     machine.installed_files(old) == {"mine.txt"},
                     f"{what}: one copy, in {folder}" + ("" if old == folder else f"; of {old} only the user's file"),
                     f"also {others}: {[sorted(machine.installed_files(f)) for f in others]}")
        uninstall_and_check(checks, machine, what, folder, all_users, {old + r"\mine.txt": "the user's\n"})
        shutil.rmtree(machine.path(old), ignore_errors=True)


def first_folder(machine, words, all_users):
    for word in words:
        if word.startswith("/D="):
            return word[3:]
    return r"C:\Program Files\Quivella" if all_users else machine.user_folder


def refused(checks, machine):
    """A folder with other files whose Quivella folder also has other files: nothing is written."""
    folder = r"C:\Unterricht"
    write_files(machine, {folder + r"\a.txt": "eins\n", folder + r"\Quivella\b.txt": "zwei\n"})
    code = machine.run_setup(["/D=" + folder])
    found = machine.installed_files(folder)
    checks.check(code != 0 and found == {"a.txt", "quivella\\b.txt"} and machine.entry(False) is None,
                 "/D= into a folder whose Quivella folder also holds other files: refused, nothing written",
                 f"exit code {code}, files {sorted(found)}, entry {machine.entry(False)}")
    shutil.rmtree(machine.path(folder))


def running(checks, screen, machine, zip_path):
    """The installed program running: setup and the uninstaller change nothing and fail; a copy running
    from elsewhere does not stop them."""
    folder = machine.user_folder
    machine.run_setup([])
    screen.start_windows_program(machine.path(folder + r"\quivella.exe"))
    screen.wait_for_main_window()
    shortcut = machine.shortcut(False)
    before = machine.snapshot(folder)

    def unchanged():
        return machine.snapshot(folder) == before and machine.exists(shortcut) and machine.entry(False) is not None

    code = machine.run_setup([], program_runs=True)
    checks.check(code == EXIT_RUNNING and unchanged(), "while it runs, setup /S fails with 3 and leaves the copy whole",
                 f"exit code {code}, unchanged: {unchanged()}")
    code = machine.uninstall(False, program_runs=True)
    leftovers = machine.temporary_leftovers()
    checks.check(code == EXIT_RUNNING and unchanged() and not leftovers,
                 "while it runs, the registered silent uninstall fails with 3, removes nothing and leaves no copy "
                 "of itself in the temporary folder",
                 f"exit code {code}, unchanged: {unchanged()}, in the temporary folder: {leftovers}")
    screen.end_program()

    # The zip's copy running from another folder is not this one.
    portable = r"C:\Tragbar"
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(machine.path(portable))
    screen.start_windows_program(machine.path(portable + r"\Quivella\quivella.exe"))
    screen.wait_for_main_window()
    code = machine.run_setup([], program_runs=True)
    checks.check(code == 0, "with the zip's copy running from another folder, setup /S installs",
                 f"exit code {code}")
    code = machine.uninstall(False, program_runs=True)
    checks.check(code == 0, "with the zip's copy running from another folder, the registered silent uninstall "
                 "succeeds", f"exit code {code}")
    gone = machine.wait_cleanup(folder, program_runs=True)
    screen.end_program()
    checks.check(gone, f"then {UNINSTALLER} removes itself", f"{folder}\\{UNINSTALLER} is still there")
    check_gone(checks, machine, "the uninstall beside the zip's running copy", folder, False, {})
    shutil.rmtree(machine.path(portable))


def explorer_uninstall(checks, machine):
    """uninstall.exe /S without _?=, as Explorer starts it: NSIS runs a copy of it from the temporary folder and
    returns at once; the copy removes everything, and itself once it has ended."""
    folder = machine.user_folder
    machine.run_setup([])
    code = machine.screen.wine(folder + "\\" + UNINSTALLER, "/S", check=False).returncode
    deadline = time.monotonic() + CLEANUP_TIMEOUT
    while (machine.exists(folder) or machine.temporary_leftovers()) and time.monotonic() < deadline:
        time.sleep(0.5)
    machine.screen.wait_for_wine()
    checks.check(code == 0, "uninstall.exe /S without _?= returns 0 at once", f"exit code {code}")
    check_gone(checks, machine, "uninstall.exe /S without _?=", folder, False, {})


def nothing_installed(machine):
    """What any install would have written, where it exists: [] when nothing is installed."""
    found = [f for f in (machine.user_folder, r"C:\Program Files\Quivella", r"C:\Apps", r"C:\Mit Leerzeichen")
             if machine.exists(f)]
    return found + [k for k, a in (("HKCU entry", False), ("HKLM entry", True)) if machine.entry(a) is not None]


def command_lines(checks, machine, files, version):
    """Each command line either installs where it says, or is refused with its code and writes nothing."""
    write_files(machine, {NOTES: "Notizen\n"})
    for what, line, folder, expected in COMMAND_LINES:
        code = machine.run_line(line)
        if folder is None:
            left = nothing_installed(machine)
            notes = open(machine.path(NOTES), encoding="utf-8").read()
            checks.check(code == expected and not left and notes == "Notizen\n",
                         f"setup.exe {line} ({what}): refused with {expected}, nothing written",
                         f"exit code {code}, written: {left}, {NOTES} holds {notes!r}")
            continue
        checks.check(code == 0, f"setup.exe {line} ({what}): exit code 0", f"exit code {code}")
        if check_install(checks, machine, f"setup.exe {line}", folder, expected, files, version):
            uninstall_and_check(checks, machine, f"setup.exe {line}", folder, expected, {},
                                [folder.rsplit("\\", 1)[0]])
        for made in (r"C:\Apps", r"C:\Mit Leerzeichen"):
            shutil.rmtree(machine.path(made), ignore_errors=True)
    os.remove(machine.path(NOTES))


def downgrade(checks, machine, files, version):
    """A newer version installed (as its list and entry say): refused and nothing changed, unless asked for;
    the same version again is a repair."""
    folder = machine.user_folder
    machine.run_setup([])
    newer = f"{int(version.split('.')[0]) + 1}.0"
    listed = machine.listed(folder)
    listed["Install"]["Version"] = newer
    with open(machine.path(folder + "\\" + LIST_FILE), "w", encoding="utf-16") as out:
        listed.write(out)
    machine.screen.wine("reg", "add", "HKCU\\" + UNINSTALL_KEY, "/v", "DisplayVersion", "/d", newer, "/f")
    os.remove(machine.path(folder + r"\quivella.exe"))
    before = machine.snapshot(folder)
    code = machine.run_setup([])
    entry = (machine.entry(False) or {}).get("DisplayVersion")
    checks.check(code == EXIT_NEWER and machine.snapshot(folder) == before and entry == newer,
                 f"setup {version} /S over {newer}: refused with {EXIT_NEWER}, nothing changed",
                 f"exit code {code}, unchanged: {machine.snapshot(folder) == before}, the entry says {entry}")
    code = machine.run_setup(["/AllowDowngrade"])
    checks.check(code == 0, f"setup {version} /S /AllowDowngrade over {newer}: exit code 0", f"exit code {code}")
    check_install(checks, machine, "/AllowDowngrade", folder, False, files, version)
    os.remove(machine.path(folder + r"\quivella.exe"))
    code = machine.run_setup([])
    checks.check(code == 0 and machine.exists(folder + r"\quivella.exe"),
                 f"setup {version} /S over {version}: a repair, the missing program back", f"exit code {code}")
    uninstall_and_check(checks, machine, "after the downgrade and the repair", folder, False, {})


def elevation(checks, machine, files, version):
    """/S /AllUsers by a user without administrator rights starts its elevated copy, silently, and returns
    its exit code: 0 for an install, and a refusal's code as the copy gives it."""
    folder = r"C:\Program Files\Quivella"
    as_user = {"QUIVELLA_SETUP_AS_USER": "1"}
    write_files(machine, {NOTES: "Notizen\n"})
    code = machine.run_setup(["/AllUsers"], env=as_user)
    checks.check(code == 0, "/S /AllUsers without rights: the elevated copy installed silently, exit code 0",
                 f"exit code {code}")
    check_install(checks, machine, "/S /AllUsers through the elevated copy", folder, True, files, version)
    code = machine.run_setup(["/AllUsers", r"/D=C:\notes.txt"], env=as_user)
    checks.check(code == EXIT_FOLDER, "/S /AllUsers /D=<a file> without rights: refused with 4 before elevation",
                 f"exit code {code}")
    listed = machine.listed(folder)
    listed["Install"]["Version"] = "99.0"
    with open(machine.path(folder + "\\" + LIST_FILE), "w", encoding="utf-16") as out:
        listed.write(out)
    code = machine.run_setup(["/AllUsers"], env=as_user)
    checks.check(code == EXIT_NEWER, f"/S /AllUsers without rights over a newer version: the elevated copy's "
                 f"refusal, {EXIT_NEWER}, is Setup's exit code", f"exit code {code}")
    os.remove(machine.path(NOTES))
    uninstall_and_check(checks, machine, "the install through the elevated copy", folder, True, {})


def run(screen, checks, setup, version, files, zip_path):
    screen.wine("wineboot", "--init")
    screen.wait_for_wine()
    machine = Machine(screen, setup)
    problem = screen.start_xvfb()
    if problem:
        raise Failure(f"no X server ({problem}); scripts/install-deps.sh installs Xvfb")
    register_pdf_viewer(screen)
    screen.set_dpi(96)
    command_lines(checks, machine, files, version)
    downgrade(checks, machine, files, version)
    elevation(checks, machine, files, version)
    installs(checks, screen, machine, files, version)
    upgrades(checks, machine, files, version)
    refused(checks, machine)
    running(checks, screen, machine, zip_path)
    explorer_uninstall(checks, machine)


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
    return run_test(screen, lambda checks: run(screen, checks, setup, version, files, zip_path))


if __name__ == "__main__":
    sys.exit(main())
