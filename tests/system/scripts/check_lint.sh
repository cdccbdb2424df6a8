#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/lint.sh and scripts/check-format.sh must check every file they
# are meant to: tracked, or untracked and not ignored; of any name (spaces,
# non-ASCII letters); a script of any first line; and the scripts handed to
# a shell as text (sh -c '...'). In a repository of the test's own with the
# project's scripts, each file below holds one fault that the check must
# report, naming the file; a file git ignores holds one that it must not.
#
# Usage: check_lint.sh <source folder> <work folder>
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
fresh_work

repo="$work/repo"
mkdir -p "$repo/scripts"
cp "$source/scripts/lint.sh" "$source/scripts/check-format.sh" "$source/scripts/source_files.py" \
    "$source/scripts/shell_bodies.py" "$repo/scripts/"
cp "$source/.clang-format" "$repo/"
git init --quiet "$repo"
echo "ignored*" >"$repo/.gitignore"

# An unquoted variable (SC2086), the fault of every shell row.
# shellcheck disable=SC2016
fault='cd $1'
# file NAME TEXT [mode]: writes NAME in the repository.
file() {
    printf '%s\n' "$2" >"$repo/$1"
    [ "${3:-}" != x ] || chmod +x "$repo/$1"
}
file "tracked.sh" "#!/bin/sh
$fault"
file "mit Leerzeichen.sh" "#!/bin/sh
$fault"
file "Schülerin.sh" "#!/bin/sh
$fault"
file "dash-script" "#!/bin/dash
$fault" x
file "spaced-shebang" "#! /bin/sh
$fault" x
file "env-split" "#!/usr/bin/env -S sh -eu
$fault" x
file "sourced.inc" "# shellcheck shell=sh
$fault"
# The -c script's own fault, on the file's line 6: an unquoted $root in the
# mount that it does.
cat >"$repo/body.sh" <<'EOF'
#!/bin/sh
# shellcheck disable=SC2016
unshare --mount sh -eu -c '
root=$1
echo '"'"'quoted'"'"'
mount --bind /x $root/x
' sh "$1"
EOF
file "env-python" "#!/usr/bin/env python
import os" x
file "Übung.py" "import sys"
file "ignored.sh" "#!/bin/sh
$fault"
file "ignored.py" "import os"
git -C "$repo" add tracked.sh "Schülerin.sh" .gitignore
# untracked.sh is left out of the index on purpose.
file "untracked.sh" "#!/bin/sh
$fault"

# reported CHECK OUTPUT NAME...: OUTPUT of CHECK must name each NAME.
reported() {
    check=$1
    output=$2
    shift 2
    unreported=
    for name in "$@"; do
        printf '%s\n' "$output" | grep -qF -e "$name" || unreported="$unreported '$name'"
    done
    [ -z "$unreported" ] || fail "$check did not report$unreported: $output"
}

status=0
output=$("$repo/scripts/lint.sh" 2>&1) || status=$?
[ $status -ne 0 ] || fail "lint.sh passed the faults: $output"
reported lint.sh "$output" tracked.sh untracked.sh "mit Leerzeichen.sh" "Schülerin.sh" dash-script spaced-shebang \
    env-split sourced.inc env-python "Übung.py"
# The -c script's fault, at its line of the file.
printf '%s\n' "$output" | grep -q '^body\.sh:6:[0-9]*: .*SC2086.*-c script' ||
    fail "lint.sh did not report the unquoted \$root of the sh -c script at body.sh:6: $output"
if printf '%s\n' "$output" | grep -q ignored; then
    fail "lint.sh checked a file that git ignores: $output"
fi
[ $failed -ne 0 ] || echo "ok: lint.sh reports every fault: $(printf '%s\n' "$output" | grep -c '' ) lines"

badly_formatted='int  main( ) {return 0;}'
file "tracked.cpp" "$badly_formatted"
file "Übung mit Leerzeichen.cpp" "$badly_formatted"
file "untracked.h" "$badly_formatted"
file "ignored.cpp" "$badly_formatted"
git -C "$repo" add tracked.cpp
status=0
output=$("$repo/scripts/check-format.sh" 2>&1) || status=$?
[ $status -ne 0 ] || fail "check-format.sh passed the faults: $output"
reported check-format.sh "$output" tracked.cpp "Übung mit Leerzeichen.cpp" untracked.h
if printf '%s\n' "$output" | grep -q ignored; then
    fail "check-format.sh checked a file that git ignores: $output"
fi
[ $failed -ne 0 ] || echo "ok: check-format.sh reports every badly formatted file"

rm -rf "$work"
[ $failed -eq 0 ] && echo PASS
exit $failed
