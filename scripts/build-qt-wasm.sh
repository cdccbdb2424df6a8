#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt for WebAssembly from Debian's own qt6-base source package, the
# same Qt version as the host tools the build runs (moc, rcc, uic), with
# Debian's emscripten. Runs on Debian 13 or later (scripts/on-debian13.sh runs
# it in a Debian 13 root elsewhere). The result is a static, single-threaded
# Qt in a cache outside the clone, named by the Qt version and a hash of the
# options and of emscripten's version, so it is built once per machine.
#
# Prints the installed prefix, and nothing else, on standard output; a
# failure says on standard error what failed. A log of the build is kept
# beside the prefix. A complete Qt is used as it is, also from a cache that
# cannot be written.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
builder=build-qt-wasm.sh
# shellcheck source=scripts/qt-cache.sh
. "$repo/scripts/qt-cache.sh"

for package in qt6-base-dev-tools emscripten; do
    dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
        fail "$package is missing; run scripts/install-deps.sh --web"
done
qt_host_version
emscripten_version=$(dpkg-query -W -f '${Version}' emscripten)

# Only what the program and its tests use is built, as for the Windows Qt
# (scripts/build-qt-windows.sh). Threads would need cross-origin isolation
# headers from every server that hosts the page. No network, SQL, XML,
# D-Bus, printing or concurrency modules. No JPEG, GIF or ICO plugins: the
# program's pictures are PNG, which Qt Gui reads itself. No QSettings or
# shared memory, which the program does not use, and no MIME database, nor
# the XML stream reader that reads it in. Only the Gregorian calendar. No
# session manager or tray icon. No style sheets, no Markdown reader or
# writer, no ODF or PDF writer, no QPicture, QMovie or undo commands. No
# item views, nor the ready-made item models (standard, string list, proxy,
# file system): Qt 6.8's styles build without them. Of the widgets, the main
# window, menus, labels, line edits, buttons and the message box that the
# program shows stay, with what they are made of, and the plain text view in
# which a box shows a text too large for the page: no combo box or
# completer, no text browser, syntax highlighter, tab, spin box, splitter,
# group box, radio button, tool bar, status bar, size grip, progress bar,
# rubber band, graphics view, MDI, dock, calendar, date, dial, LCD, font,
# key sequence, tool box or command link widgets, no form layout or kinetic
# scrolling, and no dialog but the message box. The Windows style stays,
# though the browser shows Fusion: the style sheet header, which
# QApplication includes whatever the features, includes it. OpenGL stays
# too: the browser platform's backing store is built with it. Tablet events
# (a stylus), drag and drop, the clipboard and accessibility (the page's
# screen-reader elements) are the browser platform's and stay. Code is
# optimised for size (emscripten's -Oz), which compiles faster than -O2 and
# gives a smaller download.
options="-static
-release
-optimize-size
-no-feature-thread
-nomake examples
-nomake tests
-nomake benchmarks
-no-feature-network
-no-feature-sql
-no-feature-xml
-no-feature-dbus
-no-feature-printsupport
-no-feature-concurrent
-qt-zlib
-qt-pcre
-qt-freetype
-qt-harfbuzz
-qt-libpng
-no-feature-jpeg
-no-feature-gif
-no-feature-ico
-no-feature-settings
-no-feature-sharedmemory
-no-feature-mimetype
-no-feature-xmlstream
-no-feature-hijricalendar
-no-feature-jalalicalendar
-no-feature-islamiccivilcalendar
-no-feature-sessionmanager
-no-feature-systemtrayicon
-no-feature-cssparser
-no-feature-textmarkdownreader
-no-feature-textmarkdownwriter
-no-feature-textodfwriter
-no-feature-pdf
-no-feature-picture
-no-feature-movie
-no-feature-undocommand
-no-feature-itemviews
-no-feature-standarditemmodel
-no-feature-proxymodel
-no-feature-stringlistmodel
-no-feature-filesystemmodel
-no-feature-graphicsview
-no-feature-mdiarea
-no-feature-dockwidget
-no-feature-calendarwidget
-no-feature-datetimeedit
-no-feature-dial
-no-feature-lcdnumber
-no-feature-fontcombobox
-no-feature-keysequenceedit
-no-feature-toolbox
-no-feature-textbrowser
-no-feature-commandlinkbutton
-no-feature-syntaxhighlighter
-no-feature-tabwidget
-no-feature-tabbar
-no-feature-stackedwidget
-no-feature-spinbox
-no-feature-splitter
-no-feature-groupbox
-no-feature-buttongroup
-no-feature-radiobutton
-no-feature-toolbar
-no-feature-statusbar
-no-feature-sizegrip
-no-feature-progressbar
-no-feature-rubberband
-no-feature-formlayout
-no-feature-scroller
-no-feature-colordialog
-no-feature-filedialog
-no-feature-fontdialog
-no-feature-progressdialog
-no-feature-inputdialog
-no-feature-errormessage
-no-feature-wizard
-no-feature-splashscreen"

# Patches of the program's own where Qt's browser platform falls short, each
# saying what it mends, applied in the order of their names after Debian's.
# The cached Qt's name covers them, so that a changed patch builds it again.
patches="$repo/scripts/qt-wasm-patches"
set -- "$patches"/*.patch
[ -f "$1" ] || fail "no patches in $patches"
hash=$( (echo "$options"; echo "emscripten $emscripten_version"; for patch in "$@"; do
    echo "patch $(basename "$patch")"
    cat "$patch"
done) | sha256sum | cut -c1-12)
qt_cache_enter "qt-$qt_version-wasm-static-$hash"
qt_cache_need --web emcc cmake ninja dpkg-source patch
qt_cache_begin "Building Qt $qt_version for WebAssembly"
qt_cache_unpack
for patch in "$patches"/*.patch; do
    logged "applying $(basename "$patch") to Qt" patch -p1 --forward --batch -d "$src" -i "$patch"
done

# Qt looks for emscripten in an emsdk folder, whose .emscripten names the
# compiler's folder relative to it; Debian's emscripten is one under /usr.
# Qt records the toolchain's path, so the stand-in stays with the installed
# Qt, which projects configure against.
emsdk="$prefix/emsdk"
mkdir -p "$emsdk"
ln -s /usr "$emsdk/usr"
echo "EMSCRIPTEN_ROOT = 'usr/share/emscripten'" >"$emsdk/.emscripten"

mkdir -p "$work/build"
cd "$work/build"
# shellcheck disable=SC2086
logged "configuring Qt" env EMSDK="$emsdk" "$src/configure" -prefix "$prefix" -xplatform wasm-emscripten \
    -qt-host-path /usr $options -- -G Ninja -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake"
# Ninja itself, not through cmake --build: on TERM it ends the compilers it
# started.
logged "building Qt" env EMSDK="$emsdk" ninja -C "$work/build" -j "${JOBS:-8}"
logged "installing Qt" cmake --install "$work/build"
qt_cache_finish
