#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""shellcheck on the scripts that shell scripts hand to a shell as text.

Usage: scripts/shell_bodies.py FILE...

A script that runs `sh -c '...'` (or dash, bash, with any options before
-c) gives the shell a script in a single-quoted word, which shellcheck sees
as one string and never reads. This finds each such word that is written
out whole (single-quoted pieces, and the '"'"' and '\'' that put a quote in
one), hands its text to shellcheck as a script of that shell, and reports
what shellcheck finds at the file's own lines. Fails when it finds anything.
"""
import json
import re
import subprocess
import sys

# A shell's name as a command word, its options, the -c, and the quote
# that opens the script.
START = re.compile(r"(?<![\w./-])(?:/usr)?(?:/bin/)?(sh|dash|bash)((?:[ \t]+-[A-Za-z]+)*?[ \t]+-[A-Za-z]*c)[ \t]+'")


def quoted_word(text, start):
    """The text of the shell word at text[start], which opens with a single
    quote, and where it ends; None for a word whose text depends on a
    variable, a command or an unclosed quote."""
    value = []
    i = start
    while i < len(text):
        c = text[i]
        if c == "'":
            end = text.find("'", i + 1)
            if end < 0:
                return None
            value.append(text[i + 1:end])
            i = end + 1
        elif c == '"':
            end = text.find('"', i + 1)
            if end < 0:
                return None
            piece = text[i + 1:end]
            if re.search(r"[$`\\]", piece):
                return None
            value.append(piece)
            i = end + 1
        elif c == "\\" and i + 1 < len(text) and text[i + 1] != "\n":
            value.append(text[i + 1])
            i += 2
        else:
            break
    return "".join(value), i


HEREDOC = re.compile(r"<<(-?)[ \t]*(['\"]?)([A-Za-z_]\w*)\2")


def without_heredocs(text):
    """The text with the lines of each here-document, which are data and
    not a command, blanked out; the lines stay where they were."""
    lines = text.split("\n")
    out = []
    ending = None
    for line in lines:
        if ending is not None:
            if (line.lstrip("\t") if ending[0] else line) == ending[1]:
                ending = None
            out.append("")
            continue
        out.append(line)
        if not line.lstrip().startswith("#"):
            for match in HEREDOC.finditer(line):
                ending = (match.group(1) == "-", match.group(3))
    return "\n".join(out)


def bodies(text):
    """(shell, options, line, column, body) of each script given to a shell as text."""
    text = without_heredocs(text)
    for match in START.finditer(text):
        line_start = text.rfind("\n", 0, match.start()) + 1
        if text[line_start:match.start()].lstrip().startswith("#"):
            continue
        word = quoted_word(text, match.end() - 1)
        if word is None:
            continue
        line = text.count("\n", 0, match.end()) + 1
        column = match.end() - line_start + 1
        yield match.group(1), match.group(2), line, column, word[0]


def check(name):
    with open(name, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = 0
    for shell, options, line, column, body in bodies(text):
        # A script run with -e stops at a failing command, as shellcheck
        # knows from a set -e; it goes on the first line, so that the
        # lines stay the file's.
        prefix = "set -e; " if "e" in options.replace("-c", "") else ""
        column -= len(prefix)
        result = subprocess.run(["shellcheck", f"--shell={shell}", "--format=json1", "-"],
                                input=(prefix + body).encode(),
                                stdout=subprocess.PIPE, check=False)
        if result.returncode not in (0, 1):
            print(f"shell_bodies.py: shellcheck failed on the {shell} -c script at {name}:{line}", file=sys.stderr)
            found += 1
            continue
        for comment in json.loads(result.stdout or b'{"comments": []}')["comments"]:
            at_line = line + comment["line"] - 1
            at_column = comment["column"] + (column - 1 if comment["line"] == 1 else 0)
            print(f"{name}:{at_line}:{at_column}: {comment['level']}: {comment['message']} "
                  f"[SC{comment['code']}] (in the {shell} -c script)")
            found += 1
    return found


def main():
    found = sum(check(name) for name in sys.argv[1:])
    if found:
        print(f"shell_bodies.py: shellcheck found {found} problems in scripts given to a shell as text",
              file=sys.stderr)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
