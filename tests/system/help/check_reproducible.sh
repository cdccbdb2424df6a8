#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The help document is made from its sources alone: made again from the same
# inputs, in another process, folder and time zone and at another time, it
# has the same bytes as the build's, and it is dated by SOURCE_DATE_EPOCH, or
# else by the date the build gives (the last commit's).
#
# Usage: check_reproducible.sh <document the build made> <date the build gave> <doc tool> <tool inputs>...
set -eu

built=$1
date=$2
tool=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
failed=0

# again <name> <inputs>...: the document made again in $work/<name>/.
again() {
    name=$1
    shift
    mkdir -p "$work/$name"
    (cd "$work/$name" && TZ=Pacific/Kiritimati "$tool" "$@" "$work/$name/Quivella.pdf") >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; echo "FAIL: the doc tool failed"; exit 1; }
}
created() {
    LC_ALL=C grep -a -o '/CreationDate ([^)]*)' "$1"
}

# The build ran without SOURCE_DATE_EPOCH; so does the second run, unless
# the test runs with it, as the build then did too.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    date=$SOURCE_DATE_EPOCH
fi
again same "$@"
if ! cmp -s "$built" "$work/same/Quivella.pdf"; then
    echo "FAIL: the document made again differs from the build's:"
    cmp -l "$built" "$work/same/Quivella.pdf" | head -n 5
    failed=1
fi
expected="/CreationDate (D:$(date -u -d "@$date" +%Y%m%d%H%M%S)Z)"
[ "$(created "$built")" = "$expected" ] || { echo "FAIL: the build's document is dated $(created "$built"), not $expected"; failed=1; }

SOURCE_DATE_EPOCH=86400 again epoch "$@"
[ "$(created "$work/epoch/Quivella.pdf")" = "/CreationDate (D:19700102000000Z)" ] ||
    { echo "FAIL: with SOURCE_DATE_EPOCH=86400 the document is dated $(created "$work/epoch/Quivella.pdf")"; failed=1; }

[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
