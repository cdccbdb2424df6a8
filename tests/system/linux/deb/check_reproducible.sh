#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The package is made from its sources alone: a second clone of the same
# commit, with the same changes not yet committed, in another folder, made with
# `make package` at another time, under the other of Debian's two usual
# umasks (0022 for root, 0002 for an ordinary user) and in another time
# zone, gives the same bytes.
#
# Usage: check_reproducible.sh <source folder> <package.deb made there> <work folder>
set -eu

source=$1
deb=$2
work=$3
for tool in git cmp; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done
top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null) || top=
if [ -z "$top" ] || [ "$(realpath "$top")" != "$(realpath "$source")" ]; then
    echo "FAIL: $source is not a git clone: the test makes a second clone of its commit"
    exit 1
fi

clone=$work/clone
rm -rf "$clone" "$work/first" "$work/second"
mkdir -p "$work"
git clone --quiet --shared --no-checkout "$source" "$clone"
git -C "$clone" checkout --quiet --detach "$(git -C "$source" rev-parse HEAD)"
# Then the working tree as it is: the files that differ from the commit,
# those not added yet among them, and those removed.
(cd "$source" && { git diff -z --name-only --diff-filter=d HEAD; git ls-files -z --others --exclude-standard; } |
    tar --null -T - -cf -) | tar -C "$clone" -xf -
git -C "$source" diff -z --name-only --diff-filter=D HEAD | (cd "$clone" && xargs -0 -r rm -f --)

if [ "$(umask)" = 0022 ]; then other_umask=0002; else other_umask=0022; fi
started=$(date +%s)
# Called from a make, CTest hands on its job server settings, which mean
# nothing to this make.
if ! (umask "$other_umask" && cd "$clone" &&
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL TZ=Pacific/Kiritimati make package) >"$work/make.log" 2>&1; then
    tail -n 40 "$work/make.log"
    echo "FAIL: make package in the second clone failed (the whole log: $work/make.log)"
    exit 1
fi
echo "second package, umask $other_umask: $(($(date +%s) - started)) s"

set -- "$clone"/build-package/quivella_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "FAIL: make package made $# packages in $clone/build-package: $*"
    exit 1
fi
if cmp -s "$deb" "$1"; then
    echo "PASS: $(basename "$1"), $(wc -c <"$1") bytes, the same from both clones"
    rm -rf "$clone"
    exit 0
fi

# What differs: the control fields, the files' modes, owners and times,
# and their contents.
echo "FAIL: the second clone's package differs from the first's ($deb, $1):"
for side in first second; do
    if [ "$side" = first ]; then package=$deb; else package=$1; fi
    mkdir -p "$work/$side"
    dpkg-deb -R "$package" "$work/$side/tree"
    dpkg-deb -c "$package" >"$work/$side/listing"
done
diff "$work/first/listing" "$work/second/listing" | head -n 20 || true
diff -r "$work/first/tree" "$work/second/tree" | head -n 20 || true
exit 1
