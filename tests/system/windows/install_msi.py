#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Deploys Quivella's MSI under Wine as a school's IT does, silently with
msiexec, in a fresh prefix: installs it, upgrades it with the MSI of the
next version, offers the older one again (which must be refused) and
removes it.

After each step it checks what is installed: the files in Program Files,
which must be the zip's, byte for byte; the Start-menu shortcut, its target
and its working folder; the single uninstall entry under HKLM with its name,
version, publisher and icon; and after the install and the upgrade, that the
program started as its shortcut starts it finds its document. After the
removal nothing may be left: no file, folder, shortcut or registry entry.

Then, with the program running, the upgrade and the removal: each exits
with 0, or 3010 where a file the program holds had to change (a restart
finishes it), and after the restart (wineboot -r, which carries out what
Windows Installer left for it) the folder holds the new version's files
alone, or nothing. Wine's msi neither removes the running program's file
nor leaves its removal for the restart, as Windows Installer does (3010):
that file alone may stay after a removal, which the test notes and removes. And with setup.exe: its
install for everyone and the MSI refuse each other in both orders, with
nothing changed, while a per-user install beside the MSI's is allowed.

The tables themselves are checked for what Windows Installer's validation
(ICE03, ICE38, ICE43) asks: a short name beside every long file or folder
name, and a Start-menu component whose key path lies under HKCU.

Usage: install_msi.py <msi> <next version's msi> <zip> <quivella.ico> <wine-run.sh> <work folder>
                      <version> <next version> <publisher> <setup.exe>
Exit code 0: passed, 1: failed.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

from report import run_test
from session import Failure, log
from shell_link import read_shortcut
from wine import Screen, open_help, register_pdf_viewer

UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS = r"HKLM\Software\Classes\Installer\Products"
OWN_KEYS = (r"HKLM\Software\Quivella", r"HKCU\Software\Quivella")
SETUP_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quivella"
COMMON_MENU = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
PROGRAM_FILES = r"C:\Program Files"
# msiexec's code for a failed install (ERROR_INSTALL_FAILURE); Wine hands a
# Windows program's exit code to Linux modulo 256.
INSTALL_FAILURE = 1603
# ERROR_SUCCESS_REBOOT_REQUIRED: done, and a restart finishes it.
RESTART_REQUIRED = 3010
# setup.exe's exit codes (docs/windows.md).
SETUP_FOLDER, SETUP_MSI = 4, 7
# A valid 8.3 name, as Windows Installer's short names must be.
SHORT_NAME = re.compile(r"^[A-Z0-9_!#$%&'(){}@^`~-]{1,8}(\.[A-Z0-9_!#$%&'(){}@^`~-]{1,3})?$", re.IGNORECASE)


def msi_table(msi, table):
    """The rows of a table of an MSI database, as lists of their columns, through msitools' msiinfo."""
    try:
        result = subprocess.run(["msiinfo", "export", msi, table], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                check=True)
    except FileNotFoundError:
        raise Failure("msiinfo is missing; scripts/install-deps.sh --windows installs msitools")
    except subprocess.CalledProcessError as error:
        raise Failure(f"msiinfo cannot read the table {table} of {msi}: {error.stderr.decode(errors='replace')}")
    # Three lines of column names, types and keys come first.
    return [line.split("\t") for line in result.stdout.decode().splitlines()[3:]]


def registry(screen, *keys):
    """Every key below each of keys (itself included) as {key: {value name: data}}, a key that does not exist
    adding nothing. One start of Wine asks for all: each costs seconds."""
    result = screen.wine("cmd", "/c", " & ".join(f"reg query {key} /s" for key in keys), check=False)
    tree, current = {}, None
    for line in result.stdout.decode(errors="replace").splitlines():
        if line.startswith("HKEY_"):
            current = tree.setdefault(line.strip(), {})
        elif current is not None:
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                current[parts[0]] = parts[2] if len(parts) == 3 else ""
    return tree


def below(tree, key):
    """The keys of tree that are key or lie below it."""
    full = key.replace("HKLM\\", "HKEY_LOCAL_MACHINE\\", 1).replace("HKCU\\", "HKEY_CURRENT_USER\\", 1).lower()
    return {k: v for k, v in tree.items() if k.lower() == full or k.lower().startswith(full + "\\")}


def installer_properties(log_path):
    """The properties an install ended with, from its verbose log (msiexec /l*v)."""
    raw = open(log_path, "rb").read()
    text = raw.decode("utf-16") if raw.startswith(b"\xff\xfe") else raw.decode(errors="replace")
    properties = {}
    for line in text.splitlines():
        if line.startswith("Property(S): ") and " = " in line:
            name, value = line[len("Property(S): "):].split(" = ", 1)
            properties[name] = value
    return properties


def zip_files(zip_path):
    """The files of the zip's folder as {path inside it with backslashes: bytes}."""
    with zipfile.ZipFile(zip_path) as archive:
        return {name.split("/", 1)[1].replace("/", "\\"): archive.read(name) for name in archive.namelist()
                if name.startswith("Quivella/") and not name.endswith("/")}


def folder_files(folder):
    files = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            files[os.path.relpath(path, folder).replace("/", "\\")] = open(path, "rb").read()
    return files


class Deployment:
    """The prefix the MSIs are deployed to, and what the checks expect of it."""

    def __init__(self, screen, checks, expected_files, icon, publisher):
        self.screen, self.checks = screen, checks
        self.expected_files, self.icon, self.publisher = expected_files, icon, publisher
        self.install_folder = self.menu_folder = None
        self.shortcut = (None, None)
        self.logs = 0
        self.program_runs = False

    def unix(self, windows_path):
        """The Linux path of a path on the prefix's drive C:, whose names Windows matches whatever their case."""
        drive, _, rest = windows_path.partition(":\\")
        if drive.upper() != "C":
            raise Failure(f"{windows_path} is not on the drive C:")
        path = self.screen.drive_c()
        for name in filter(None, rest.split("\\")):
            entries = os.listdir(path) if os.path.isdir(path) else []
            path = os.path.join(path, next((e for e in entries if e.lower() == name.lower()), name))
        return path

    def msiexec(self, action, msi):
        """Runs msiexec silently with a verbose log; returns its exit code and the log's properties."""
        self.logs += 1
        log_path = f"C:\\msiexec-{self.logs}.log"
        # Wine's drive Z: is the Linux root.
        windows_msi = "Z:" + os.path.abspath(msi).replace("/", "\\")
        result = self.screen.wine("msiexec", action, windows_msi, "/qn", "/norestart", "/l*v", log_path, check=False)
        if not self.program_runs:
            self.screen.wait_for_wine()
        log_file = self.unix(log_path)
        return result.returncode, installer_properties(log_file) if os.path.isfile(log_file) else {}

    def learn_folders(self, properties):
        """Where the first install put the program and its shortcut, as Windows Installer resolved them."""
        self.checks.check(properties.get("ALLUSERS") == "1", "the MSI installs for all users (ALLUSERS=1)",
                          f"ALLUSERS is {properties.get('ALLUSERS')!r}")
        self.install_folder = properties.get("INSTALLDIR", "").rstrip("\\")
        expected = PROGRAM_FILES + "\\Quivella"
        if not self.checks.check(self.install_folder.lower() == expected.lower(), f"it installs into {expected}",
                                 f"INSTALLDIR is {self.install_folder!r}"):
            raise Failure("nothing more to check without the install folder")
        self.menu_folder = properties.get("ProgramMenuFolder", "").rstrip("\\")
        if self.menu_folder.lower() != COMMON_MENU.lower():
            # Wine 8's msi resolves ProgramMenuFolder to the user's menu
            # whatever ALLUSERS says (a FIXME in its source); Windows, with
            # ALLUSERS=1, to the menu of all users.
            log(f"  note: Wine put the Start menu of this install in {self.menu_folder}, not {COMMON_MENU};"
                " Windows puts a per-machine install's shortcut in the latter")

    @staticmethod
    def entries(tree):
        """The uninstall entries named Quivella, as {product code: values}."""
        return {key.rsplit("\\", 1)[1]: values for key, values in below(tree, UNINSTALL).items()
                if values.get("DisplayName") == "Quivella"}

    @staticmethod
    def products(tree):
        """The products Windows Installer knows by the name Quivella, as {key: values}."""
        return {key: values for key, values in below(tree, PRODUCTS).items()
                if values.get("ProductName") == "Quivella"}

    def check_installed(self, what, product_code, version, shortcut=True):
        checks = self.checks
        folder = self.unix(self.install_folder)
        installed = folder_files(folder) if os.path.isdir(folder) else {}
        missing = sorted(set(self.expected_files) - set(installed))
        extra = sorted(set(installed) - set(self.expected_files))
        differ = sorted(p for p in set(installed) & set(self.expected_files) if installed[p] != self.expected_files[p])
        checks.check(not (missing or extra or differ), f"{what}: {self.install_folder} holds the zip's files",
                     f"missing {missing}, not in the zip {extra}, other bytes {differ}")

        if shortcut:
            self.check_shortcut(what)
        self.check_entry(what, product_code, version)

    def check_shortcut(self, what):
        checks = self.checks
        shortcut = self.unix(self.menu_folder + "\\Quivella.lnk")
        target, working = read_shortcut(shortcut) if os.path.isfile(shortcut) else (None, None)
        self.shortcut = (target, working)
        exe = self.install_folder + "\\quivella.exe"
        checks.check((target or "").lower() == exe.lower() and
                     (working or "").rstrip("\\").lower() == self.install_folder.lower(),
                     f"{what}: the shortcut Quivella starts {exe} in {self.install_folder}",
                     f"{shortcut} starts {target!r} in {working!r}" if os.path.isfile(shortcut)
                     else f"there is no {shortcut}")

    def check_entry(self, what, product_code, version):
        checks = self.checks
        tree = registry(self.screen, UNINSTALL, PRODUCTS)
        entries = self.entries(tree)
        values = entries.get(product_code, {})
        expected = {"DisplayVersion": version, "Publisher": self.publisher, "WindowsInstaller": "0x1"}
        wrong = {k: values.get(k) for k, v in expected.items() if values.get(k) != v}
        if values.get("InstallLocation", "").rstrip("\\").lower() != self.install_folder.lower():
            wrong["InstallLocation"] = values.get("InstallLocation")
        # The project has no web site: no link in Apps may lead anywhere.
        wrong.update({k: v for k, v in values.items() if k in ("URLInfoAbout", "URLUpdateInfo", "HelpLink") and v})
        checks.check(list(entries) == [product_code] and not wrong and
                     product_code.lower() in values.get("UninstallString", "").lower(),
                     f"{what}: one uninstall entry, {UNINSTALL}\\{product_code}, for version {version} by "
                     f"{self.publisher} in {self.install_folder}, run by msiexec, with no web address",
                     f"entries {sorted(entries)}, wrong values {wrong}, all: {values}")

        # Apps shows the icon registered with the product (ARPPRODUCTICON).
        icons = [v.get("ProductIcon") for v in self.products(tree).values()]
        icon_file = self.unix(icons[0]) if len(icons) == 1 and icons[0] else None
        checks.check(icon_file is not None and os.path.isfile(icon_file) and
                     open(icon_file, "rb").read() == open(self.icon, "rb").read(),
                     f"{what}: the product's icon is Quivella's", f"the products named Quivella have icons {icons}")

    def check_program(self, what):
        """The installed program, started as its shortcut starts it, finds its document there."""
        target, working = self.shortcut
        if not (target and working):
            self.checks.check(False, f"{what}: the program started from its shortcut",
                              f"the shortcut names the program {target!r} and the folder {working!r}")
            return
        self.screen.start_windows_program(self.unix(target), folder=self.unix(working))
        self.screen.wait_for_main_window()
        asked = open_help(self.screen)
        self.checks.check(asked.lower() == self.install_folder.lower() + "\\quivella.pdf",
                          f"{what}: the installed program started and Help opened its document",
                          f"it opened {asked!r}")
        self.screen.end_program()

    def check_removed(self, what, product_codes):
        left = [p for p in (self.install_folder, self.menu_folder + "\\Quivella.lnk", COMMON_MENU + "\\Quivella.lnk",
                            *(f"C:\\windows\\Installer\\{code}" for code in product_codes))
                if os.path.exists(self.unix(p))]
        tree = registry(self.screen, UNINSTALL, PRODUCTS, *OWN_KEYS)
        keys = sorted(self.entries(tree)) + sorted(self.products(tree)) + [k for key in OWN_KEYS for k in below(tree, key)]
        self.checks.check(not left and not keys,
                          f"{what}: no file, folder, shortcut, uninstall entry or registry key is left",
                          f"left: {left}, keys {keys}")


def check_packages(checks, first, second):
    """What upgrades rest on, in the two databases: one UpgradeCode, a ProductCode each, and each file in a
    component of the same GUID in both."""
    def properties(msi):
        return {row[0]: row[1] for row in msi_table(msi, "Property") if len(row) > 1}

    def components(msi):
        return {row[0]: row[1] for row in msi_table(msi, "Component") if len(row) > 1}

    a, b = properties(first), properties(second)
    checks.check(a.get("UpgradeCode") and a.get("UpgradeCode") == b.get("UpgradeCode") and
                 a.get("ProductCode") != b.get("ProductCode"),
                 "both versions share the UpgradeCode, and each has a ProductCode of its own",
                 f"UpgradeCode {a.get('UpgradeCode')} / {b.get('UpgradeCode')}, "
                 f"ProductCode {a.get('ProductCode')} / {b.get('ProductCode')}")
    checks.check(components(first) == components(second), "every component keeps its GUID from version to version",
                 f"{components(first)} against {components(second)}")
    return a["ProductCode"], b["ProductCode"]


def check_tables(checks, msi):
    """ICE03: every long name in the File and Directory tables comes as short|long with a valid short name,
    no short name twice in a folder. ICE38, ICE43: the Start-menu component's key path is a value under HKCU."""
    files = msi_table(msi, "File")
    directories = msi_table(msi, "Directory")
    components = {row[0]: row for row in msi_table(msi, "Component") if len(row) > 5}
    names = [(row[1], row[2]) for row in files if len(row) > 2] + \
        [(row[1], row[2].split(":")[-1]) for row in directories if len(row) > 2 and row[2] not in (".", "SourceDir")]
    wrong, short_names = [], {}
    for owner, name in names:
        short, _, long = name.rpartition("|")
        if not short:
            short = long
        folder = components.get(owner, [None, None, owner])[2]
        if not SHORT_NAME.match(short) or short.upper() in short_names.setdefault(folder, set()):
            wrong.append(name)
        short_names[folder].add(short.upper())
    checks.check(names and not wrong, "every file and folder name in the MSI's tables has a valid short name of its own",
                 f"without one, or twice: {wrong}")
    registry_rows = {row[0]: row for row in msi_table(msi, "Registry") if len(row) > 5}
    shortcut_components = {row[3] for row in msi_table(msi, "Shortcut") if len(row) > 3}
    key_paths = {c: registry_rows.get(components[c][5]) for c in shortcut_components if c in components}
    checks.check(key_paths and all(row is not None and row[1] == "1" for row in key_paths.values()),
                 "the Start-menu shortcut's component has a registry value under HKCU (Root 1) as its key path",
                 f"the key paths: {key_paths}")


def wait_gone(path, seconds=90):
    """Until a path is gone; whether it went."""
    deadline = time.monotonic() + seconds
    while os.path.lexists(path) and time.monotonic() < deadline:
        time.sleep(0.5)
    return not os.path.lexists(path)


def while_running(checks, deployment, first, second, first_code, second_code, version, next_version):
    """The upgrade and the removal while the program runs: done, or finished by the restart (3010); after the
    restart the new version's files alone, then nothing."""
    code, _ = deployment.msiexec("/i", first)
    checks.check(code == 0, "a fresh install before the runs with the program open", f"exit code {code}")
    target, working = deployment.shortcut
    for what, action, msi, installed in (("the upgrade while the program runs", "/i", second,
                                          (second_code, next_version)),
                                         ("the removal while the program runs", "/x", second, None)):
        deployment.screen.start_windows_program(deployment.unix(target), folder=deployment.unix(working))
        deployment.screen.wait_for_main_window()
        deployment.program_runs = True
        code, _ = deployment.msiexec(action, msi)
        deployment.program_runs = False
        deployment.screen.end_program()
        checks.check(code in (0, RESTART_REQUIRED % 256),
                     f"{what}: msiexec {action} /qn /norestart exits with 0 or 3010 (a restart finishes it)",
                     f"it exited with {code}")
        # The restart: Wine carries out the file operations left for it.
        deployment.screen.wine("wineboot", "-r")
        deployment.screen.wait_for_wine()
        folder = deployment.unix(deployment.install_folder)
        temporary = [n for n in (os.listdir(folder) if os.path.isdir(folder) else []) if n.lower().endswith(".tmp")]
        checks.check(not temporary, f"{what}: after the restart no temporary file is left in the folder",
                     f"{temporary}")
        if installed:
            deployment.check_installed(f"{what}, after the restart", *installed)
            continue
        program = os.path.join(folder, "quivella.exe")
        if os.path.isdir(folder) and os.listdir(folder) == ["quivella.exe"]:
            log(f"  note: Wine's msi left the running {deployment.install_folder}\\quivella.exe in place; Windows "
                "Installer removes it at the restart")
            os.remove(program)
            os.rmdir(folder)
        deployment.check_removed(f"{what}, after the restart", [first_code, second_code])


def with_setup(checks, deployment, setup, msi, product_code, version):
    """setup.exe /AllUsers and the MSI share C:\\Program Files\\Quivella: each refuses the other, in both
    orders, and changes nothing; setup.exe for one user beside the MSI is allowed."""
    screen = deployment.screen
    folder = PROGRAM_FILES + "\\Quivella"

    def setup_run(*words):
        code = screen.wine(setup, "/S", *words, check=False).returncode
        screen.wait_for_wine()
        return code

    def setup_uninstall(all_users):
        key = ("HKLM\\" if all_users else "HKCU\\") + SETUP_KEY
        values = registry(screen, key).get(key.replace("HKLM\\", "HKEY_LOCAL_MACHINE\\").replace(
            "HKCU\\", "HKEY_CURRENT_USER\\"), {})
        command = values.get("QuietUninstallString", "")
        exe, _, rest = command[1:].partition('"')
        code = screen.wine(exe, *rest.split(), check=False).returncode
        screen.wait_for_wine()
        gone = wait_gone(deployment.unix(exe))
        screen.wait_for_wine()
        return code if gone else f"{code}, but {exe} stayed"

    code = setup_run("/AllUsers")
    listed = deployment.unix(folder + "\\uninstall.ini")
    checks.check(code == 0 and os.path.isfile(listed), "setup.exe /S /AllUsers installs into Program Files",
                 f"exit code {code}")
    before = folder_files(deployment.unix(folder))
    code, _ = deployment.msiexec("/i", msi)
    entries = deployment.entries(registry(screen, UNINSTALL))
    checks.check(code == INSTALL_FAILURE % 256 and folder_files(deployment.unix(folder)) == before and
                 not any(k.startswith("{") for k in entries),
                 "after setup.exe /AllUsers, the MSI is refused with 1603 and changes nothing",
                 f"exit code {code}, folder unchanged: {folder_files(deployment.unix(folder)) == before}, "
                 f"entries {sorted(entries)}")
    code = setup_uninstall(True)
    checks.check(code == 0, "setup.exe's copy is then removed by its registered uninstall", f"{code}")

    code, _ = deployment.msiexec("/i", msi)
    checks.check(code == 0, "then the MSI installs", f"exit code {code}")
    for words, expected, what in ((["/AllUsers"], SETUP_MSI, "setup.exe /S /AllUsers"),
                                  ([f"/D={folder}"], SETUP_FOLDER, "setup.exe /S /D= into the MSI's folder")):
        code = setup_run(*words)
        checks.check(code == expected, f"after the MSI, {what} is refused with {expected}", f"exit code {code}")
        deployment.check_installed(f"after {what}", product_code, version)
    code = setup_run()
    user_copy = [p for p in registry(screen, "HKCU\\" + SETUP_KEY).values()]
    checks.check(code == 0 and user_copy, "beside the MSI's install, setup.exe /S installs for the user",
                 f"exit code {code}, its entry {user_copy}")
    code = setup_uninstall(False)
    checks.check(code == 0, "and that copy's registered uninstall removes it", f"{code}")
    # Where Wine put the MSI's shortcut into the user's menu, the per-user copy's shortcut is the same file.
    separate = deployment.menu_folder.lower() == COMMON_MENU.lower()
    if not separate:
        log("  note: the MSI's shortcut is in the user's menu under Wine, where the per-user copy's went too; "
            "its check is left out after that copy")
    deployment.check_installed("after the per-user copy came and went", product_code, version, shortcut=separate)
    code, _ = deployment.msiexec("/x", msi)
    checks.check(code == 0, "the MSI is then removed", f"exit code {code}")
    deployment.check_removed("after setup.exe and the MSI", [product_code])


def run(screen, checks, first, second, expected_files, icon, version, next_version, publisher, setup):
    check_tables(checks, first)
    first_code, second_code = check_packages(checks, first, second)
    screen.wine("wineboot", "--init")
    screen.wait_for_wine()
    problem = screen.start_xvfb()
    if problem:
        raise Failure(f"no X server ({problem}); scripts/install-deps.sh installs Xvfb")
    register_pdf_viewer(screen)
    screen.set_dpi(96)
    deployment = Deployment(screen, checks, expected_files, icon, publisher)

    # what, msiexec's action, the MSI, its exit code, what is installed then, whether to start it
    steps = [
        ("a silent install", "/i", first, 0, (first_code, version), True),
        ("the next version upgrades it", "/i", second, 0, (second_code, next_version), True),
        ("the older version is refused", "/i", first, INSTALL_FAILURE, (second_code, next_version), False),
        ("msiexec /x", "/x", second, 0, None, False),
    ]
    for what, action, msi, code, installed, start in steps:
        returned, properties = deployment.msiexec(action, msi)
        checks.check(returned == code % 256, f"{what}: msiexec {action} {os.path.basename(msi)} /qn exits with {code}",
                     f"it exited with {returned} (modulo 256)")
        if deployment.install_folder is None:
            deployment.learn_folders(properties)
        if installed:
            deployment.check_installed(what, *installed)
            if start:
                deployment.check_program(what)
        else:
            deployment.check_removed(what, [first_code, second_code])
    while_running(checks, deployment, first, second, first_code, second_code, version, next_version)
    with_setup(checks, deployment, setup, first, first_code, version)


def main():
    if len(sys.argv) != 11:
        print(__doc__, file=sys.stderr)
        return 2
    first, second, zip_path, icon, wine_run, work, version, next_version, publisher, setup = sys.argv[1:]
    wine_run, work = os.path.abspath(wine_run), os.path.abspath(work)
    expected_files = zip_files(zip_path)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    screen = Screen("", wine_run, work)
    return run_test(screen, lambda checks: run(screen, checks, first, second, expected_files, icon, version,
                                               next_version, publisher, setup))


if __name__ == "__main__":
    sys.exit(main())
