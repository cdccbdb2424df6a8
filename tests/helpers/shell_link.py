# SPDX-License-Identifier: GPL-3.0-or-later
"""What a Windows shortcut (.lnk, the Shell Link format) starts: the program
it points at and the folder it starts the program in, read from the file
itself, since Wine offers no command that reads them back.
"""

import struct

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 1, 2, 4, 8, 16
IS_UNICODE = 0x80
LINK_INFO_LOCAL_PATH = 1


def _string(data, offset, unicode):
    """A counted string of the StringData part, and the offset after it."""
    count = struct.unpack_from("<H", data, offset)[0]
    width = 2 if unicode else 1
    raw = data[offset + 2:offset + 2 + width * count]
    return raw.decode("utf-16-le" if unicode else "latin-1"), offset + 2 + width * count


def _zero_terminated(data, offset, unicode):
    if unicode:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


def read_shortcut(path):
    """(target, working folder) of a .lnk file; either is None where the shortcut does not say."""
    data = open(path, "rb").read()
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError(f"{path} is not a shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    unicode = bool(flags & IS_UNICODE)
    offset = 0x4C
    if flags & HAS_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, local_offset, _, suffix_offset = struct.unpack_from("<7I", data, offset)
        if info_flags & LINK_INFO_LOCAL_PATH:
            if header >= 0x24:
                local_unicode, suffix_unicode = struct.unpack_from("<2I", data, offset + 28)
                target = (_zero_terminated(data, offset + local_unicode, True) +
                          _zero_terminated(data, offset + suffix_unicode, True))
            else:
                target = (_zero_terminated(data, offset + local_offset, False) +
                          _zero_terminated(data, offset + suffix_offset, False))
        offset += size
    working = None
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR):
        if flags & flag:
            text, offset = _string(data, offset, unicode)
            if flag == HAS_WORKING_DIR:
                working = text.rstrip("\0")
    return target, working
