#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Gives an MSI that wixl made the summary information two builds of one
commit agree on: wixl dates it by the time it runs and draws its package
code at random, which would be the only bytes in which the builds differ.

The dates become the sources' date. The package code, by which Windows
Installer tells packages apart (two different packages must never share
one), becomes a UUID derived from the package's own bytes, so it changes
whenever anything in the package does.

Usage: msi_summary.py <msi> <date, seconds since 1970 UTC> <namespace UUID>
The MSI is changed in place.
"""

import hashlib
import struct
import sys
import uuid

try:
    import olefile
except ImportError:
    sys.exit("msi_summary.py: Python's olefile is missing; scripts/install-deps.sh --windows installs python3-olefile")

STREAM = "\x05SummaryInformation"
VT_LPSTR, VT_FILETIME = 0x1E, 0x40
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
# FILETIME counts 100 ns from 1601; the Unix epoch is this many seconds later.
FILETIME_EPOCH = 11644473600
PLACEHOLDER = "{00000000-0000-0000-0000-000000000000}"


def properties(data):
    """{property id: offset of its value} of the one section of a property set stream."""
    section = struct.unpack_from("<I", data, 28 + 16)[0]
    count = struct.unpack_from("<I", data, section + 4)[0]
    found = {}
    for i in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        found[pid] = section + offset
    return found


def set_value(data, at, kind, value):
    if struct.unpack_from("<I", data, at)[0] != kind:
        raise SystemExit(f"msi_summary.py: a summary property at {at} is not of the type {kind:#x}")
    if kind == VT_FILETIME:
        struct.pack_into("<Q", data, at + 4, value)
    else:
        size = struct.unpack_from("<I", data, at + 4)[0]
        text = value.encode("ascii") + b"\0"
        if len(text) != size:
            raise SystemExit(f"msi_summary.py: the package code holds {size} bytes, not {len(text)}")
        data[at + 8:at + 8 + size] = text


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    msi, date, namespace = sys.argv[1], int(sys.argv[2]), uuid.UUID(sys.argv[3])
    with olefile.OleFileIO(msi, write_mode=True) as package:
        data = bytearray(package.openstream(STREAM).read())
        found = properties(data)
        missing = {PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM} - set(found)
        if missing:
            raise SystemExit(f"msi_summary.py: {msi} has no summary properties {sorted(missing)}")
        filetime = (date + FILETIME_EPOCH) * 10_000_000
        set_value(data, found[PID_CREATE_DTM], VT_FILETIME, filetime)
        set_value(data, found[PID_LASTSAVE_DTM], VT_FILETIME, filetime)
        set_value(data, found[PID_REVNUMBER], VT_LPSTR, PLACEHOLDER)
        package.write_stream(STREAM, bytes(data))
    with open(msi, "rb") as package:
        digest = hashlib.sha256(package.read()).hexdigest()
    code = "{" + str(uuid.uuid5(namespace, digest)).upper() + "}"
    with olefile.OleFileIO(msi, write_mode=True) as package:
        set_value(data, found[PID_REVNUMBER], VT_LPSTR, code)
        package.write_stream(STREAM, bytes(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
