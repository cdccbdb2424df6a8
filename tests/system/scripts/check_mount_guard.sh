#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/debian-root.sh removes a half-made root before it makes it again, but
# never while something is mounted inside it: for roots whose paths hold
# the characters that /proc/self/mountinfo escapes (space, tab, newline,
# backslash) and others, a tmpfs with a canary file is mounted inside a
# half-made root (or on it), and debian-root.sh must refuse and leave the
# canary. A mount beside the root, whose path only begins like the root's,
# must not stop it. Each half-made root carries the marker that
# debian-root.sh writes into a root it begins, without which it would
# refuse the folder for another reason.
#
# Usage: check_mount_guard.sh <source folder> <work folder>
# Runs as root, or as root of a user namespace (scripts/as-root.sh), in a mount
# namespace of its own that takes its mounts with it when it ends.
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
if [ -z "${IN_MOUNT_NAMESPACE:-}" ]; then
    IN_MOUNT_NAMESPACE=1 exec "$source/scripts/as-root.sh" \
        unshare --mount --propagation private -- "$source/tests/system/scripts/check_mount_guard.sh" "$@"
fi
fresh_work

# Each case says ok when none of its own checks failed.
case_failed=0
fail() {
    echo "FAIL: $*"
    failed=1
    case_failed=1
}
# A suite that no archive has: should the guard let a removal through,
# mmdebstrap fails at once after it.
suite=guard-test
tab=$(printf '\t')
newline='
'

# check_refused NAME ROOT MOUNT: MOUNT lies inside ROOT or is ROOT.
check_refused() {
    case_failed=0
    mkdir -p "$3"
    mount -t tmpfs tmpfs "$3"
    echo canary >"$3/canary"
    mkdir -p "$2/etc"
    : >"$2/etc/half-made"
    : >"$2/.debian-root-being-made"
    if output=$("$source/scripts/debian-root.sh" "$suite" "$2" 2>&1); then
        fail "$1: debian-root.sh made a root over a mount"
    elif ! printf '%s' "$output" | grep -q 'has something mounted inside it'; then
        fail "$1: debian-root.sh failed otherwise than by refusing: $output"
    fi
    [ -f "$3/canary" ] || fail "$1: the mounted file system's canary is gone"
    [ -f "$2/etc/half-made" ] || fail "$1: the half-made root was removed"
    umount "$3"
    [ $case_failed -ne 0 ] || echo "ok: $1"
}

check_refused "space" "$work/a b/root" "$work/a b/root/proc"
check_refused "space in the mount" "$work/c/root" "$work/c/root/mnt x"
check_refused "tab" "$work/tab${tab}here/root" "$work/tab${tab}here/root/sys"
check_refused "newline" "$work/new${newline}line/root" "$work/new${newline}line/root/dev"
check_refused "backslash" "$work/back\\040slash/root" "$work/back\\040slash/root/dev"
check_refused "non-ASCII letters" "$work/Klön ü/root" "$work/Klön ü/root/tmp"
check_refused "mount deep inside" "$work/deep/root" "$work/deep/root/var/lib/x y/z"
check_refused "mount on the root" "$work/on/root" "$work/on/root"
mkdir -p "$work/link target/root"
ln -s "link target" "$work/link"
check_refused "root through a link" "$work/link/root" "$work/link target/root/proc"

# Beside the root: removing the half-made root goes ahead.
case_failed=0
mkdir -p "$work/beside/root/etc" "$work/beside/root x"
: >"$work/beside/root/etc/half-made"
: >"$work/beside/root/.debian-root-being-made"
mount -t tmpfs tmpfs "$work/beside/root x"
echo canary >"$work/beside/root x/canary"
output=$("$source/scripts/debian-root.sh" "$suite" "$work/beside/root" 2>&1) || true
if printf '%s' "$output" | grep -q 'has something mounted inside it'; then
    fail "a mount beside the root stopped debian-root.sh: $output"
elif [ -f "$work/beside/root/etc/half-made" ]; then
    fail "the half-made root beside a mount was not made again: $output"
fi
[ -f "$work/beside/root x/canary" ] || fail "the canary of the mount beside the root is gone"
umount "$work/beside/root x"
[ $case_failed -ne 0 ] || echo "ok: a mount beside the root"

rm -rf "$work"
[ $failed -eq 0 ] && echo PASS
exit $failed
