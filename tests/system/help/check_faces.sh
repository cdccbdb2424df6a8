#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The help document depends on the faces it asks for and on no others: made
# on a machine whose fonts are those of its three families alone, it has
# the build's bytes; where one of the faces it uses is missing, the doc tool
# fails and names it, rather than quietly setting the text in another face.
# Each case gives the tool a font configuration of its own (fontconfig's
# FONTCONFIG_FILE) that admits the installed files of the three families
# alone, less those of one face, and none of the machine's font settings.
#
# Usage: check_faces.sh <document the build made> <doc tool> <tool inputs>...
set -eu

built=$1
tool=$2
shift 2
command -v fc-list >/dev/null || { echo "FAIL: fc-list is not installed (scripts/install-deps.sh installs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
families="DejaVu Sans|DejaVu Serif|Liberation Sans"

# files <fontconfig pattern>: the installed font files that match it.
files() {
    fc-list "$1" file | sed 's/: *$//' | sort
}

# check <case> <pattern of the faces left out, or -> <what the tool says, or "same bytes"> <tool inputs>...
check() {
    name=$1
    left_out=$2
    expected=$3
    shift 3
    dir=$work/$name
    mkdir -p "$dir/cache"
    all=$(echo "$families" | tr '|' '\n' | while read -r family; do files "$family"; done)
    if [ "$left_out" != - ]; then
        gone=$(files "$left_out")
        [ -n "$gone" ] || { echo "FAIL: $name: no installed font file matches $left_out"; failed=1; return; }
        all=$(echo "$all" | grep -v -x -F "$gone")
    fi
    # The files stay where they are installed, whose paths Qt's PDF writer
    # sorts the embedded faces by; every other file is left out. (Newer
    # fontconfig takes a glob without a leading slash as relative to the
    # working folder.)
    {
        echo '<?xml version="1.0"?>'
        echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
        echo '<fontconfig>'
        echo "$all" | xargs -d '\n' dirname | sort -u | sed 's|.*|  <dir>&</dir>|'
        echo "  <cachedir>$dir/cache</cachedir>"
        echo '  <selectfont>'
        echo '    <rejectfont><glob>/*</glob></rejectfont>'
        echo "$all" | sed 's|.*|    <acceptfont><glob>&</glob></acceptfont>|'
        echo '  </selectfont>'
        echo '</fontconfig>'
    } >"$dir/fonts.conf"
    status=0
    (cd "$dir" && FONTCONFIG_FILE=$dir/fonts.conf "$tool" "$@" "$dir/Quivella.pdf") >"$dir/log" 2>&1 || status=$?
    if [ "$expected" = "same bytes" ]; then
        if [ "$status" -ne 0 ]; then
            cat "$dir/log"
            echo "FAIL: $name: the doc tool failed"
            failed=1
        elif ! cmp -s "$built" "$dir/Quivella.pdf"; then
            echo "FAIL: $name: the document differs from the build's"
            failed=1
        else
            echo "ok: $name: $(echo "$all" | wc -l) font files, the build's bytes"
        fi
    elif [ "$status" -eq 0 ]; then
        echo "FAIL: $name: the doc tool made a document without $left_out"
        failed=1
    elif ! grep -q -F "$expected" "$dir/log"; then
        cat "$dir/log"
        echo "FAIL: $name: the doc tool did not say: $expected"
        failed=1
    else
        echo "ok: $name: $(grep -o -F "$expected" "$dir/log" | head -n 1)"
    fi
}

# Italic and oblique are slants 100 and 110, bold is weight 200 in fontconfig's terms.
check every-face - "same bytes" "$@"
check no-sans-oblique "DejaVu Sans:slant=110" "no face DejaVu Sans Italic is installed" "$@"
check no-serif-italic "DejaVu Serif:slant=100" "no face DejaVu Serif Italic is installed" "$@"
check no-sans-bold "DejaVu Sans:weight=200" "no face DejaVu Sans Bold is installed" "$@"
check no-serif "DejaVu Serif" "no face DejaVu Serif Regular is installed" "$@"
check no-liberation-bold "Liberation Sans:weight=200" "no face Liberation Sans Bold is installed" "$@"

[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
