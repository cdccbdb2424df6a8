#!/bin/sh
# Fetches the files of Debian's qt6-base source package (its .dsc and the
# tarballs it names) of the host tools' Qt version into a cache outside the
# clone, once per machine. The cross-built Qt is built from them, and the
# Windows downloads' source archive carries them, so that whoever passes the
# downloads on can pass on the source of the Qt linked into them.
#
# Prints the folder holding the files, and nothing else, on standard output;
# a failure says on standard error what failed. Complete files are used as
# they are, also from a cache that cannot be written.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/steps.sh
. "$repo/scripts/steps.sh"
fail() {
    echo "fetch-qt-source.sh: $*" >&2
    exit 1
}
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/quivella"
case $cache_root in
/*) ;;
*) cache_root="$PWD/$cache_root" ;;
esac

host_version=$(dpkg-query -W -f '${Version}' qt6-base-dev-tools) ||
    fail "qt6-base-dev-tools is not installed; run scripts/install-deps.sh"
qt_version=${host_version%%+*}
qt_version=${qt_version%%-*}

# A folder that already holds the files, such as the qt6-base folder of the
# Windows downloads' source archive, is used as it is.
if [ -n "${QUIVELLA_QT_SOURCE:-}" ]; then
    folder=$(cd "$QUIVELLA_QT_SOURCE" 2>/dev/null && pwd) || fail "QUIVELLA_QT_SOURCE=$QUIVELLA_QT_SOURCE is no folder"
    set -- "$folder/qt6-base_$qt_version"[+-]*.dsc
    [ -f "$1" ] || fail "$folder holds no qt6-base $qt_version .dsc (QUIVELLA_QT_SOURCE)"
    echo "$folder"
    exit 0
fi

name="qt6-base-$qt_version-source"
folder="$cache_root/$name"

# Complete files are never changed again, so they are used without the lock.
if [ -f "$folder/.complete" ]; then
    echo "$folder"
    exit 0
fi

lock="$cache_root/$name.lock"
if ! mkdir -p "$cache_root" 2>/dev/null || ! touch "$lock" 2>/dev/null; then
    fail "cannot write in $cache_root to keep Qt's source there; make it writable or set XDG_CACHE_HOME to a writable folder"
fi
exec 9>"$lock"
flock 9

if [ -f "$folder/.complete" ]; then
    echo "$folder"
    exit 0
fi

command -v apt-get >/dev/null || fail "apt-get is missing: the source comes from Debian's archive"

work="$cache_root/$name.work"
log="$cache_root/$name.log"
rm -rf "$work" "$folder"
# Whatever way the fetching ends before it is complete (a failure, Ctrl-C,
# kill), nothing half-fetched stays.
trap '[ -f "$folder/.complete" ] || rm -rf "$work" "$folder"' EXIT
mkdir -p "$work/files"
: >"$log"
echo "Fetching the source of qt6-base $qt_version into $folder (log: $log)" >&2

# logged WHAT COMMAND [ARG...]: a step, its output in the log.
logged() {
    what=$1
    shift
    if ! step "$@" >>"$log" 2>&1 9>&-; then
        tail -n 15 "$log" >&2
        fail "$what failed; the end of its log is above (all of it: $log)"
    fi
}

# A private apt configuration with deb-src entries for the archives this
# machine already uses, so the machine's own sources stay as they are.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >"$apt_dir/sources.list.d/debian-src.sources"
elif [ -f /etc/apt/sources.list ]; then
    sed -n -e 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources.list.d/debian-src.list"
else
    fail "no apt sources found to derive a deb-src entry from"
fi
set -- -o Dir::Etc::SourceList=/dev/null \
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::Cache="$apt_dir/cache" \
    -o APT::Sandbox::User=root
# apt-get update says "W: Failed to fetch" and still exits with 0 when an
# archive cannot be reached.
logged "fetching the lists of Debian's source packages (is the archive reachable?)" \
    apt-get "$@" -q --error-on=any update
source_version=$(apt-cache "$@" showsrc qt6-base | sed -n "s/^Version: \(${qt_version}[+-].*\)/\1/p" | head -n 1)
[ -n "$source_version" ] || fail "the source lists name no qt6-base $qt_version; see $log"
cd "$work/files"
logged "fetching the source of qt6-base $source_version (is the archive reachable?)" \
    apt-get "$@" -q source --download-only "qt6-base=$source_version"
set -- "$work/files"/qt6-base_*.dsc
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
    fail "apt-get source qt6-base gave no single .dsc; see $log"
fi
cd "$cache_root"
mv "$work/files" "$folder"
rm -rf "$work"
touch "$folder/.complete"
echo "$folder"
