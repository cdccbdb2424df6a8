#!/bin/sh
# Fails when a shell script of the working tree has anything shellcheck
# reports, a script that one hands to a shell as text (sh -c '...') as
# well, or a Python file anything pyflakes reports. The files are those git
# tracks and those it does not but would not ignore, of any name; scripts
# are known by their extension (*.sh, *.py) or by their first line, whatever
# its form (#!/bin/dash, #! /bin/sh, #!/usr/bin/env -S sh, ...;
# scripts/source_files.py). An executable that is neither fails as well,
# since it would go unchecked.
set -eu
cd "$(dirname "$0")/.."
# A file's name with non-ASCII letters is written by shellcheck only in a
# UTF-8 locale; under C it breaks off there.
export LC_ALL=C.UTF-8

for tool in shellcheck python3 git; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lint.sh: $tool not found (run scripts/install-deps.sh)" >&2
        exit 2
    fi
done
# Debian 13's python3-pyflakes has no pyflakes3 command; the module is
# there on both releases.
if ! /usr/bin/python3 -m pyflakes --version >/dev/null 2>&1; then
    echo "lint.sh: pyflakes not found for python3 (run scripts/install-deps.sh)" >&2
    exit 2
fi
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "lint.sh: $(pwd) is no git working tree, which tells the files to check" >&2
    exit 2
}

# files KIND: the files of KIND, each ended by a NUL. The list is made
# first, so that a failure to make it fails the check.
list="${TMPDIR:-/tmp}/quivella-lint.$$"
trap 'rm -f "$list"' EXIT
files() {
    python3 scripts/source_files.py "$1" >"$list"
}

status=0
files shell
xargs -0 -r shellcheck --external-sources <"$list" || status=1
xargs -0 -r python3 scripts/shell_bodies.py <"$list" || status=1
files python
xargs -0 -r /usr/bin/python3 -m pyflakes <"$list" || status=1
files unchecked
if [ -s "$list" ]; then
    tr '\0' '\n' <"$list" | sed 's/^/lint.sh: neither a shell script nor Python, so not checked: /' >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "lint.sh: the scripts above have warnings" >&2
fi
exit "$status"
