# shellcheck shell=sh disable=SC2034,SC2154 # repo and builder come from the sourcing script, the rest is for it
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the builders of a cross Qt (scripts/build-qt-windows.sh and
# scripts/build-qt-wasm.sh) and by scripts/fetch-qt-source.sh after they set
# repo (the clone's folder) and builder (their name, which starts their
# messages). It holds what they share: the cache outside the clone that
# keeps each Qt, and Qt's source, once per machine, its lock, the log and
# the source a Qt is built from. Each builder keeps its own options,
# toolchain and configuring, and names the Qt by a hash of what it is
# built with.
#
#   cache_root           ${XDG_CACHE_HOME:-~/.cache}/quivella, absolute
#   multiarch            the host's multiarch name, for Qt's host CMake files
#   fail MESSAGE         ends the script with MESSAGE on standard error
#   qt_host_version      sets qt_version to the host tools' Qt version (moc,
#                        rcc, uic), which the cross Qt must be
#   qt_cache_enter NAME  sets prefix to the folder NAME in the cache; when it is
#                        complete, prints it and ends the script, else takes
#                        the cache's lock of NAME, waiting for another build
#                        of it, and then does the same
#   qt_cache_need OPTION TOOL...
#                        fails naming the first TOOL that is missing and
#                        scripts/install-deps.sh OPTION, which installs it
#   qt_cache_begin WHAT  sets work and log, empties both, says on standard
#                        error that WHAT ("Building Qt 6.4.2 for Windows")
#                        goes into the prefix;
#                        whatever way the script then ends before
#                        qt_cache_finish, work and prefix go
#   logged WHAT COMMAND [ARG...]
#                        a step of the build (steps.sh), its output in the
#                        log; a failure shows the log's end and names WHAT
#   qt_cache_unpack      unpacks Debian's qt6-base source into src in the
#                        work folder and makes the prefix, with the .dsc
#                        it came from as prefix/qt6-base.dsc
#   qt_cache_finish      removes the work folder, marks the prefix complete
#                        and prints it

# shellcheck source=scripts/steps.sh
. "$repo/scripts/steps.sh"

fail() {
    echo "$builder: $*" >&2
    exit 1
}

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/quivella"
case $cache_root in
/*) ;;
*) cache_root="$PWD/$cache_root" ;;
esac
# Qt is configured and built in the cache, by CMake, as the clone is.
"$repo/scripts/check-path.sh" "$cache_root"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

qt_host_version() {
    host_version=$(dpkg-query -W -f '${Version}' qt6-base-dev-tools) ||
        fail "qt6-base-dev-tools is not installed; run scripts/install-deps.sh"
    qt_version=${host_version%%+*}
    qt_version=${qt_version%%-*}
}

qt_cache_enter() {
    name=$1
    prefix="$cache_root/$name"

    # A complete folder is never changed again, so it is used without the lock.
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi

    # Two builds at once (two clones, or make run twice) would share one
    # folder: the second waits for the first and then finds its result. The
    # steps of the build do not hold the lock, so none of them keeps it when
    # the build has ended.
    lock="$cache_root/$name.lock"
    if ! mkdir -p "$cache_root" 2>/dev/null || ! touch "$lock" 2>/dev/null; then
        fail "cannot write in $cache_root to keep $name there; make it writable or set XDG_CACHE_HOME to a writable folder"
    fi
    exec 9>"$lock"
    flock 9

    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
}

qt_cache_need() {
    install_option=$1
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh $install_option"
    done
}

qt_cache_begin() {
    work="$cache_root/$name.work"
    log="$cache_root/$name.log"
    rm -rf "$work" "$prefix"
    # Whatever way the script ends before it is complete (a failure, Ctrl-C,
    # kill), its work folder and the half-made prefix go.
    trap '[ -f "$prefix/.complete" ] || rm -rf "$work" "$prefix"' EXIT
    mkdir -p "$work"
    : >"$log"
    echo "$1 into $prefix (log: $log)" >&2
}

logged() {
    what=$1
    shift
    if ! step "$@" >>"$log" 2>&1 9>&-; then
        tail -n 15 "$log" >&2
        fail "$what failed; the end of its log is above (all of it: $log)"
    fi
}

qt_cache_unpack() {
    # The source package's files are fetched once into a cache of their own
    # (scripts/fetch-qt-source.sh), which the downloads' source archive and
    # notices are taken from too.
    source_files=$("$repo/scripts/fetch-qt-source.sh" 9>&-) || fail "could not fetch the source of qt6-base"
    set -- "$source_files"/qt6-base_*.dsc
    [ -f "$1" ] || fail "$source_files holds no qt6-base .dsc"
    src="$work/qt6-base"
    logged "unpacking the source of qt6-base" dpkg-source -x "$1" "$src"
    [ -f "$src/CMakeLists.txt" ] || fail "dpkg-source gave no qt6-base source tree; see $log"

    mkdir -p "$prefix"
    # Which source package this Qt was built from, for the downloads' source
    # archive to check that it carries that one.
    cp "$1" "$prefix/qt6-base.dsc"
}

qt_cache_finish() {
    # The build may have run inside the work folder.
    cd /
    rm -rf "$work"
    touch "$prefix/.complete"
    echo "$prefix"
}
