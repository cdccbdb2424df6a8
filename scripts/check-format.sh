#!/bin/sh
# Fails when a C++ file differs from what clang-format makes of it with the
# project's .clang-format. Prints the offending places.
#   scripts/check-format.sh           check every C++ file of the working tree
#   scripts/check-format.sh FILE...   check only these files
set -eu
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
    for candidate in clang-format clang-format-14; do
        if command -v "$candidate" >/dev/null 2>&1; then
            clang_format=$candidate
            break
        fi
    done
fi
if [ -z "$clang_format" ]; then
    echo "check-format.sh: clang-format not found (run scripts/install-deps.sh)" >&2
    exit 2
fi

# The files, each ended by a NUL: those given, or every C++ file of the
# working tree that git tracks or would not ignore, of any name
# (scripts/source_files.py).
list="${TMPDIR:-/tmp}/quivella-format.$$"
trap 'rm -f "$list"' EXIT
if [ "$#" -gt 0 ]; then
    printf '%s\0' "$@" >"$list"
else
    python3 scripts/source_files.py cpp >"$list"
fi

status=0
xargs -0 -r "$clang_format" --dry-run -Werror --style=file <"$list" || status=1
if [ "$status" -ne 0 ]; then
    echo "check-format.sh: the files above differ from .clang-format; run $clang_format -i on them" >&2
fi
exit "$status"
