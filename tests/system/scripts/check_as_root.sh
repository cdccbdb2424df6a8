#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/as-root.sh runs a command as root: as it is for root, in a user
# namespace with the caller's 65536 subordinate ids for anyone else. Where
# neither works it must refuse with a message that names the cause and the
# way out (sudo make test), and never run the command. The refusals are
# shown for a user without subordinate ids, and for one whose kernel
# forbids user namespaces, in a user namespace of the test's own where
# /etc/subuid, /etc/subgid and the namespace limit are the test's. User
# 4242 may be unable to enter the clone (a 0700 home, /root), so it runs a
# copy of as-root.sh in a temporary folder of the test's own, open to all,
# where it would also leave the mark of a command run.
#
# Usage: check_as_root.sh <source folder> <work folder>
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
as_root=$source/scripts/as-root.sh

case ${AS_ROOT_TEST_STAGE:-caller} in
caller)
    fresh_work
    # The caller's own way: root as it is, or root of a namespace in which
    # ids 1 and up are the caller's subordinate ids.
    if ! maps=$("$as_root" sh -c 'id -u && cat /proc/self/uid_map' 2>&1); then
        fail "as-root.sh did not run a command for $(id -un): $maps"
    elif [ "$(echo "$maps" | head -n 1)" != 0 ]; then
        fail "as-root.sh ran the command as user $(echo "$maps" | head -n 1)"
    elif [ "$(id -u)" -eq 0 ]; then
        [ "$(echo "$maps" | tail -n +2)" = "$(cat /proc/self/uid_map)" ] ||
            fail "as-root.sh gave root a user namespace: $maps"
    elif ! echo "$maps" | awk -v me="$(id -u)" '$1 == 0 && $2 == me && $3 == 1 { self = 1 }
            $1 == 1 && $3 >= 65535 { others = 1 } END { exit !(self && others) }'; then
        fail "as-root.sh mapped other ids than the caller's and 65535 subordinate ones: $maps"
    fi
    [ $failed -ne 0 ] || echo "ok: as-root.sh runs the command as root for $(id -un)"
    AS_ROOT_TEST_STAGE=mapper "$as_root" "$0" "$1" "$work" || failed=1
    rm -rf "$work"
    [ $failed -eq 0 ] && echo PASS
    exit $failed
    ;;
mapper)
    # The refusals need a user namespace of the test's own, where /etc/subuid
    # and the limit of user namespaces are the test's. Root of as-root.sh's
    # namespace has one; root itself makes one whose ids 0 to 65535 are its
    # own, mapped from here once it exists: it says so on one pipe and waits
    # for the map on another.
    if [ "$(awk '{ print $3 }' /proc/self/uid_map)" != 4294967295 ]; then
        AS_ROOT_TEST_STAGE=inside exec unshare --mount --propagation private "$0" "$1" "$work"
    fi
    if ! problem=$(unshare --user true 2>&1); then
        fail "root cannot make the test's user namespace here: $problem"
        exit 1
    fi
    mkfifo "$work/made" "$work/mapped"
    # shellcheck disable=SC2016
    AS_ROOT_TEST_STAGE=inside unshare --user --mount --propagation private \
        sh -c 'echo made >"$1"; read -r _ <"$2"; shift 2; exec "$@"' sh "$work/made" "$work/mapped" \
        "$0" "$1" "$work" &
    inside=$!
    read -r _ <"$work/made"
    if echo "0 0 65536" >"/proc/$inside/uid_map" && echo "0 0 65536" >"/proc/$inside/gid_map"; then
        echo go >"$work/mapped"
        wait "$inside"
        exit
    fi
    kill "$inside"
    fail "cannot map the ids of the test's user namespace"
    exit 1
    ;;
esac

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
cp "$as_root" "$probe/as-root.sh"
chmod 777 "$probe"
chmod 755 "$probe/as-root.sh"

# check_refused WHAT CAUSE: as-root.sh, for user 4242, must refuse for CAUSE.
check_refused() {
    rm -f "$probe/ran"
    if output=$(setpriv --reuid=4242 --regid=4242 --clear-groups "$probe/as-root.sh" touch "$probe/ran" 2>&1); then
        fail "$1: as-root.sh did not refuse: $output"
    elif ! echo "$output" | grep -q -e "$2" || ! echo "$output" | grep -q 'sudo make test'; then
        fail "$1: as-root.sh's message does not name the cause ($2) and sudo make test: $output"
    elif [ -e "$probe/ran" ]; then
        fail "$1: as-root.sh refused but ran the command"
    else
        echo "ok: $1: $output"
    fi
}

# The probe can run the command at all: else no refusal above would mean
# anything.
# shellcheck disable=SC2016
if ! output=$(setpriv --reuid=4242 --regid=4242 --clear-groups sh -c 'test -r "$1" && touch "$2"' sh \
    "$probe/as-root.sh" "$probe/ran" 2>&1) || [ ! -e "$probe/ran" ]; then
    fail "user 4242 cannot read the probe's as-root.sh or write its mark: $output"
fi

: >"$work/no-ids"
echo "4242:100000:65536" >"$work/ids"
mount --bind "$work/no-ids" /etc/subuid
mount --bind "$work/no-ids" /etc/subgid
check_refused "a user without subordinate ids" "no range of 65536 subordinate ids in /etc/subuid"
mount --bind "$work/ids" /etc/subuid
mount --bind "$work/ids" /etc/subgid
echo 0 >/proc/sys/user/max_user_namespaces
check_refused "a kernel that forbids user namespaces" "does not let ordinary users make user namespaces"
exit $failed
