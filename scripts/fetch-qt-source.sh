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
builder=fetch-qt-source.sh
# shellcheck source=scripts/qt-cache.sh
. "$repo/scripts/qt-cache.sh"
qt_host_version

# A folder that already holds the files, such as the qt6-base folder of the
# Windows downloads' source archive, is used as it is.
if [ -n "${QUIVELLA_QT_SOURCE:-}" ]; then
    folder=$(cd "$QUIVELLA_QT_SOURCE" 2>/dev/null && pwd) || fail "QUIVELLA_QT_SOURCE=$QUIVELLA_QT_SOURCE is no folder"
    set -- "$folder/qt6-base_$qt_version"[+-]*.dsc
    [ -f "$1" ] || fail "$folder holds no qt6-base $qt_version .dsc (QUIVELLA_QT_SOURCE)"
    echo "$folder"
    exit 0
fi

qt_cache_enter "qt6-base-$qt_version-source"
command -v apt-get >/dev/null || fail "apt-get is missing: the source comes from Debian's archive"
qt_cache_begin "Fetching the source of qt6-base $qt_version"
mkdir -p "$work/files"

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
mv "$work/files" "$prefix"
qt_cache_finish
