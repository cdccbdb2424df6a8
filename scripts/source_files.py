#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The files of the working tree that the checks go through.

Usage: scripts/source_files.py KIND     (run from the top of the clone)

Prints, each ended by a NUL, the files of KIND among those git tracks and
those it does not but would not ignore, whatever their names:

  shell      shell scripts: *.sh, a first line "#!" naming sh, dash, bash
             or ksh (directly or through env, with any options), or a
             "# shellcheck shell=" directive as the first line
  python     Python files: *.py, or a first line "#!" naming python
  cpp        C++ sources and headers: *.h, *.hpp, *.cpp, *.cc, *.cxx
  unchecked  executables that are none of these, which would go unchecked

A name that starts with "-" is written as ./NAME, so that no tool takes it
for an option.
"""
import os
import re
import subprocess
import sys

SHELLS = {"sh", "dash", "bash", "ksh", "mksh", "posh"}
CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx")


def working_tree_files():
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            stdout=subprocess.PIPE, check=True).stdout
    seen = set()
    for raw in listed.split(b"\0"):
        if not raw or raw in seen:
            continue
        seen.add(raw)
        name = os.fsdecode(raw)
        # A tracked file deleted in the working tree has nothing to check;
        # a link is checked where it leads, if that is here.
        if os.path.isfile(name) and not os.path.islink(name):
            yield name


def interpreter(name):
    """The program a file's "#!" line names (env and its options skipped), or None."""
    try:
        with open(name, "rb") as f:
            first = f.readline(400)
    except OSError:
        return None
    if first.startswith(b"#!"):
        words = first[2:].decode("utf-8", "replace").split()
        if words and os.path.basename(words[0]) == "env":
            words = [w for w in words[1:] if not w.startswith("-") and "=" not in w]
        return os.path.basename(words[0]) if words else None
    match = re.match(rb"#\s*shellcheck\s+shell=(\w+)", first)
    return match.group(1).decode() if match else None


def kind(name):
    program = interpreter(name) or ""
    if name.endswith(".sh") or program in SHELLS:
        return "shell"
    if name.endswith(".py") or re.fullmatch(r"python[0-9.]*", program):
        return "python"
    if name.endswith(CPP_SUFFIXES):
        return "cpp"
    if os.access(name, os.X_OK):
        return "unchecked"
    return None


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("shell", "python", "cpp", "unchecked"):
        sys.exit(f"usage: {sys.argv[0]} shell|python|cpp|unchecked")
    wanted = sys.argv[1]
    out = sys.stdout.buffer
    for name in working_tree_files():
        if kind(name) == wanted:
            if name.startswith("-"):
                name = "./" + name
            out.write(os.fsencode(name) + b"\0")


if __name__ == "__main__":
    main()
