#!/bin/sh
# Fails when a tracked C++ file differs from what clang-format makes of it
# with the project's .clang-format. Prints the offending places.
#   scripts/check-format.sh           check every tracked *.h and *.cpp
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

if [ "$#" -gt 0 ]; then
    files=$(printf '%s\n' "$@")
else
    files=$(git ls-files -- '*.h' '*.cpp')
fi

status=0
for f in $files; do
    # A tracked file deleted in the working tree has nothing to check.
    [ -f "$f" ] || continue
    if ! "$clang_format" --dry-run -Werror --style=file "$f"; then
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "check-format.sh: the files above differ from .clang-format; run $clang_format -i on them" >&2
fi
exit "$status"
