#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/on-debian13.sh DIR COMMAND [ARG...]
#
# Runs COMMAND, in the current folder of this clone, on Debian 13 or later:
# on such a machine as it is; on an older one inside the minimal Debian 13
# root DIR/root that `make test-debian13` uses too (scripts/debian-root.sh
# makes it when it is missing), as root or as root of a user namespace of
# the caller's (scripts/as-root.sh). There the clone and the user's cache
# (${XDG_CACHE_HOME:-~/.cache}/quivella) are seen at their own paths, so
# that a build recorded in either is the same inside and out, and clones
# share what the cache holds; so is a folder that QUIVELLA_QT_SOURCE names.
# One run at a time uses DIR, as with scripts/test-in-debian.sh, and DIR
# must lie in a build folder of the clone or in the user's cache and belong
# to the caller (scripts/root-places.sh).
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 DIR COMMAND [ARG...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/check-path.sh" "$1"
# shellcheck source=/dev/null
release=$(. /etc/os-release && echo "${VERSION_ID:-0}")
case $release in
'' | *[!0-9]*) release=0 ;;
esac
if [ "$(. /etc/os-release && echo "${ID:-}")" = debian ] && [ "$release" -ge 13 ]; then
    exec "$@"
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quivella"
mkdir -p "$cache" || {
    echo "on-debian13.sh: cannot make the cache folder $cache" >&2
    exit 1
}
cache=$(realpath "$cache")
# shellcheck source=scripts/root-places.sh
. "$here/scripts/root-places.sh"
root_place on-debian13.sh "$here" "$1"
same_owner on-debian13.sh "$place"
root_folder on-debian13.sh "$place"
[ "$(id -u)" -eq 0 ] || exec env XDG_CACHE_HOME="$(dirname "$cache")" "$here/scripts/as-root.sh" "$0" "$@"

dir=$place
shift
root="$dir/root"
cwd=$(pwd -P)
case $cwd/ in
"$(realpath "$here")"/*) ;;
*)
    echo "on-debian13.sh: run it from inside the clone $here" >&2
    exit 2
    ;;
esac

# shellcheck source=scripts/steps.sh
. "$here/scripts/steps.sh"
mkdir -p "$dir"
exec 9>"$dir/lock"
if ! flock -n 9; then
    echo "on-debian13.sh: another run is using $dir; waiting for it to end" >&2
    flock 9
fi
step "$here/scripts/debian-root.sh" trixie "$root"

# A folder of Qt's source package named by QUIVELLA_QT_SOURCE (the qt6-base
# folder of a download's source archive) is seen inside too.
qt_source_bind=$cache
if [ -n "${QUIVELLA_QT_SOURCE:-}" ]; then
    qt_source_bind=$(realpath "$QUIVELLA_QT_SOURCE") || {
        echo "on-debian13.sh: QUIVELLA_QT_SOURCE=$QUIVELLA_QT_SOURCE is no folder" >&2
        exit 1
    }
fi

# A git worktree's history is in its repository's folder elsewhere, which
# is seen inside too: the build dates the downloads by the last commit and
# archives the commit's files, as in a clone.
history_bind=$cache
if command -v git >/dev/null 2>&1 &&
    common=$(git -C "$here" rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
    case $(realpath "$common")/ in
    "$(realpath "$here")"/*) ;;
    *) history_bind=$(realpath "$common") ;;
    esac
fi

# shellcheck disable=SC2016
step --contain unshare --ipc -- "$here/scripts/debian-root.sh" --run --bind "$here" --bind "$cache" \
    --bind "$qt_source_bind" --bind "$history_bind" "$root" \
    /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI=$CI} \
    QUIVELLA_QT_SOURCE="${QUIVELLA_QT_SOURCE:+$qt_source_bind}" \
    XDG_CACHE_HOME="$(dirname "$cache")" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin sh -eu -c '
if ! dpkg -s make >/dev/null 2>&1; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends make
fi
cd "$1"
shift
exec "$@"
' sh "$cwd" "$@"
