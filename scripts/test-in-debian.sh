#!/bin/sh
# Usage: scripts/test-in-debian.sh SUITE DIR
# Runs `make test` on a clean clone of this checkout's HEAD inside a minimal
# Debian root of SUITE kept at DIR/root (see scripts/debian-root.sh), as a
# newcomer on that release would: install-deps.sh runs inside the root. Runs
# as root, or as root of a user namespace of the caller's (scripts/as-root.sh).
#
# One run at a time uses DIR; a second waits for the first. The root's
# mounts live in namespaces of the run's own (debian-root.sh --run), with an
# IPC namespace too, so that nothing stays mounted, running or allocated
# when the run ends, fails, is interrupted or is killed; an interrupted run
# ends with 130 (INT) or 143 (TERM), and the next one starts afresh; so is
# one killed with KILL (the steps run in PID namespaces of their own, see
# scripts/steps.sh). DIR must lie in a build folder of the clone or in the
# user's cache and belong to the caller (scripts/root-places.sh), and
# DIR/root be a root that scripts/debian-root.sh made, or be made by it.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 SUITE DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/check-path.sh" "$2"
# shellcheck source=scripts/root-places.sh
. "$here/scripts/root-places.sh"
root_place test-in-debian.sh "$here" "$2"
same_owner test-in-debian.sh "$place"
root_folder test-in-debian.sh "$place"
[ "$(id -u)" -eq 0 ] || exec "$here/scripts/as-root.sh" "$here/scripts/test-in-debian.sh" "$@"
suite=$1
dir=$place
root="$dir/root"

# shellcheck source=scripts/steps.sh
. "$here/scripts/steps.sh"

mkdir -p "$dir"
exec 9>"$dir/lock"
if ! flock -n 9; then
    echo "test-in-debian.sh: another run is using $dir; waiting for it to end" >&2
    flock 9
fi

step "$here/scripts/debian-root.sh" "$suite" "$root"

# Only what is committed: a fresh clone of HEAD, not the working tree. HEAD
# is fetched by name, as it may be on no branch.
rm -rf --one-file-system "$root/src"
mkdir -p "$root/src"
git clone --quiet --no-checkout "$here" "$root/src/quivella"
git -C "$root/src/quivella" fetch --quiet "$here" HEAD
git -C "$root/src/quivella" checkout --quiet --detach FETCH_HEAD

# shellcheck disable=SC2016
step --contain unshare --ipc -- "$here/scripts/debian-root.sh" --run "$root" \
    /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI=$CI} \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin sh -eu -c '
# What a newcomer has before the first command of the README: make.
if ! dpkg -s make >/dev/null 2>&1; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends make
fi
exec make -C /src/quivella test
'
