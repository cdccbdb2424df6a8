#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A clone in a folder whose path make, CMake or rcc cannot take must be
# refused by every target of the Makefile, with a message that names the
# character, before anything is written: a $(shell ...) in the path must
# never run. A path with a space, an apostrophe or non-ASCII letters must
# be taken: the Makefile configures the build there.
#
# Each refused row is a copy of the Makefile and the scripts in a folder
# "aXb", X the character; each accepted row a copy of the whole working
# tree, configured with `make configure`.
#
# Usage: check_clone_paths.sh <source folder> <work folder>
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
fresh_work

# Every target the Makefile declares, and none (its default).
targets=$(sed -n 's/^\.PHONY://p' "$source/Makefile" | tr ' ' '\n' | sed '/^$/d')
[ -n "$targets" ] || fail "no .PHONY targets found in $source/Makefile"

# listing: every path under the work folder with its time and size.
listing() {
    find "$work" -printf '%p %T@ %s\n' | LC_ALL=C sort
}
# make_in CLONE [TARGET]: make as a user would start it in CLONE.
make_in() {
    (cd "$1" && shift && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u SANITIZE -u BUILD_DIR make "$@")
}

newline='
'
# refused NAME WHAT: the folder NAME holds the character WHAT ("the
# character $", "a newline"); every target must say so and write nothing.
refused() {
    clone="$work/$1/quivella"
    mkdir -p "$clone"
    cp -r "$source/Makefile" "$source/scripts" "$clone/"
    before=$(listing)
    bad=0
    for target in "" $targets; do
        if output=$(make_in "$clone" ${target:+"$target"} 2>&1); then
            fail "make ${target:-(default)} in a folder with $2 succeeded: $output"
            bad=1
        elif ! printf '%s\n' "$output" | grep -qF "holds $2,"; then
            fail "make ${target:-(default)} in a folder with $2 did not name it: $output"
            bad=1
        fi
    done
    if output=$("$source/scripts/check-path.sh" "$work/$1" 2>&1) ||
        ! printf '%s\n' "$output" | grep -qF "holds $2,"; then
        fail "check-path.sh took the path $work/$1 or did not name $2: $output"
        bad=1
    fi
    after=$(listing)
    if [ "$before" != "$after" ]; then
        fail "make in a folder with $2 wrote into the work folder: $(printf '%s\n' "$after" | grep -vxF "$before")"
        bad=1
    fi
    [ $bad -ne 0 ] || echo "ok: every target refuses a clone in a folder with $2"
    rm -rf "${work:?}/$1"
}

# The make of the first row would run this, and so make a file the listing
# shows.
# shellcheck disable=SC2016
refused 'a$(shell touch INJECTED)b' 'the character $'
# shellcheck disable=SC2016
refused 'a`touch INJECTED`b' 'the character `'
for character in '"' \\ ';' '|' '&' '<' '>' '#' '%' '*' '?' '[' ']'; do
    refused "a${character}b" "the character $character"
done
refused "a${newline}b" "a newline"

# accepted NAME WHAT: a clone in the folder NAME, which holds WHAT, is
# configured.
accepted() {
    clone="$work/$1/quivella"
    mkdir -p "$clone"
    git -C "$source" ls-files -z --cached --others --exclude-standard |
        (cd "$source" && tar --null --no-recursion -T - -cf -) | tar -C "$clone" -xf -
    if ! output=$(make_in "$clone" configure 2>&1); then
        fail "make configure in a folder with $2 failed: $(printf '%s\n' "$output" | tail -n 20)"
    elif [ ! -f "$clone/build/CMakeCache.txt" ]; then
        fail "make configure in a folder with $2 made no build/CMakeCache.txt"
    else
        echo "ok: a clone in a folder with $2 is configured"
    fi
    rm -rf "${work:?}/$1"
}
accepted "Schüler Mappe" "a space"
accepted "d'Anna" "an apostrophe"
accepted "Übungen" "non-ASCII letters"

# A folder named in the environment is taken as written, not expanded.
clone="$work/environment/quivella"
mkdir -p "$clone"
cp -r "$source/Makefile" "$source/scripts" "$clone/"
# shellcheck disable=SC2016
PACKAGE_DIR='p$(shell touch INJECTED)' make_in "$clone" -n package >/dev/null 2>&1 || true
if [ -e "$clone/INJECTED" ]; then
    fail "make expanded a \$(shell ...) in PACKAGE_DIR from the environment"
else
    echo "ok: PACKAGE_DIR from the environment is taken as it is written"
fi

rm -rf "$work"
[ $failed -eq 0 ] && echo PASS
exit $failed
