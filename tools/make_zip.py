#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Packs a folder into a zip whose bytes depend only on the files' names and
contents: entries in the order of their names, every one dated by the
sources' date, with fixed modes and no owner, and the files' own times also
set to that date, which the Windows installer takes over.

Usage: make_zip.py <date, seconds since 1970 UTC> <zip> <folder>
The folder is given relative to the working folder, and its name is the
zip's top folder.
"""

import os
import sys
import time
import zipfile

# DOS dates, which every zip entry carries, begin in 1980.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def entries(folder):
    """The folder's subfolders and files, each folder before its contents,
    in the order of the names' bytes (not the file system's)."""
    found = [(folder, True)]
    for name in sorted(os.listdir(folder), key=os.fsencode):
        path = os.path.join(folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            found += entries(path)
        elif os.path.isfile(path):
            found.append((path, False))
        else:
            raise SystemExit(f"make_zip.py: {path} is neither a file nor a folder")
    return found


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    date_text, zip_path, folder = sys.argv[1:]
    if not date_text.isdigit():
        raise SystemExit(f"make_zip.py: the date {date_text!r} is not a number of seconds")
    if os.path.isabs(folder) or not os.path.isdir(folder):
        raise SystemExit(f"make_zip.py: {folder} is not a folder below {os.getcwd()}")
    date = int(date_text)
    stamp = max(time.gmtime(date)[:6], EARLIEST)

    # A half-written zip from an interrupted run is never left as the result.
    partial = zip_path + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for path, is_folder in entries(folder):
            os.utime(path, (date, date), follow_symlinks=False)
            name = path.replace(os.sep, "/") + ("/" if is_folder else "")
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # Unix, whose modes below unzip then uses
            if is_folder:
                info.external_attr = (0o40755 << 16) | 0x10  # and the DOS folder flag
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)
    os.replace(partial, zip_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
