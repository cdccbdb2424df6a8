#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/debian-root.sh --run --bind shows a folder of the machine at its own
# path inside the root, for folders whose paths hold a space and non-ASCII
# letters as CI's clone does: what the command writes there is in the
# machine's folder, the folder is bound nowhere else, and nothing of it
# stays mounted when the command ends. The root is a bare folder that takes
# the machine's /usr the same way, so no archive is needed.
#
# Usage: check_root_bind.sh <source folder> <work folder>
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
fresh_work

root="$work/root"
mkdir -p "$root/proc" "$root/dev/pts" "$root/dev/shm" "$root/usr" "$root/tmp"
for node in null zero full random urandom tty ptmx; do
    : >"$root/dev/$node"
done
for link in bin lib lib64 sbin; do
    [ -L "/$link" ] && ln -s "usr/$link" "$root/$link"
done
echo test >"$root/.debian-root-complete"

shared="$work/Schüler Mappe/quivella"
mkdir -p "$shared"
echo from-the-machine >"$shared/canary"

# shellcheck disable=SC2016
if ! output=$("$source/scripts/debian-root.sh" --run --bind /usr --bind "$shared" "$root" \
    /usr/bin/env -i PATH=/usr/bin:/bin sh -c '
    cat "$1/canary"
    echo from-the-root >"$1/written"
    grep -cF " $(printf "%s" "$1" | sed "s/ /\\\\040/g") " /proc/self/mountinfo || true
' sh "$shared" 2>&1); then
    fail "the command in the root failed: $output"
fi
first=$(printf '%s\n' "$output" | sed -n 1p)
count=$(printf '%s\n' "$output" | sed -n 2p)
[ "$first" = from-the-machine ] || fail "the bound folder's file is not seen inside the root: $output"
[ "$count" = 1 ] || fail "the folder is not mounted exactly once inside the root: $output"
[ "$(cat "$shared/written" 2>/dev/null)" = from-the-root ] || fail "what the root wrote is not in the machine's folder"
[ ! -e "$root$shared/canary" ] || fail "the folder's file is in the root's own tree after the run"
[ ! -e "$root$shared/written" ] || fail "the root's write went to the root's own tree"
if grep -qF "$root" /proc/self/mountinfo; then
    fail "something stays mounted in the root after the run"
fi

if output=$("$source/scripts/debian-root.sh" --run --bind "$work/missing" "$root" true 2>&1); then
    fail "a folder that does not exist was bound"
elif ! printf '%s' "$output" | grep -q -- '--bind needs a folder'; then
    fail "binding a missing folder failed otherwise than by saying so: $output"
fi

if [ $failed -eq 0 ]; then
    echo "ok: bound folders"
fi
exit $failed
