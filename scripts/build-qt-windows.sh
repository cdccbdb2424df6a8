#!/bin/sh
# Builds Qt for 64-bit Windows (MinGW-w64) from Debian's own qt6-base source
# package, the same Qt version as the host tools the cross-build runs (moc,
# rcc, uic). The result is a static Qt in a cache outside the clone, named by
# the Qt version and a hash of the options, so it is built once per machine
# and again only when the options change.
#
# Prints the installed prefix, and nothing else, on standard output; a
# failure says on standard error what failed. A log of the build is kept
# beside the prefix. A complete Qt is used as it is, also from a cache that
# cannot be written.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
builder=build-qt-windows.sh
# shellcheck source=scripts/qt-cache.sh
. "$repo/scripts/qt-cache.sh"
toolchain_src="$repo/cmake/mingw-w64-x86_64.cmake"
qt_host_version

# Static Qt and a static C/C++ runtime make quivella.exe one file. Only what
# the program and its tests use is built: no Direct2D platform plugin (a
# second copy of the Windows one; Direct2D itself stays, as Qt 6.4 builds
# the DirectWrite font database that the Windows platform uses only with
# it), no style sheets, no graphics view, no dialogs but the message box,
# the input dialog (the Windows style's header needs it) and the file dialog
# with the file system model it needs: Save graph and Save data open
# Windows' own save dialog through it (the platform's IFileSaveDialog; the
# widget dialog itself is compiled in but not shown), no date, dial,
# dock or other widgets the program does not show, no Markdown, ODF or PDF
# writers. Item views stay: Qt 6.4's common style does not build without
# them. Code is optimised for size, which compiles faster than -O2 and
# gives a smaller program. Qt is relocatable, so it keeps no install prefix
# in what links it: a static Qt takes the program's own folder as its
# prefix.
options="-DBUILD_SHARED_LIBS=OFF
-DCMAKE_BUILD_TYPE=Release
-DFEATURE_static_runtime=ON
-DFEATURE_relocatable=ON
-DFEATURE_optimize_size=ON
-DQT_BUILD_EXAMPLES=OFF
-DQT_BUILD_TESTS=OFF
-DFEATURE_sql=OFF
-DFEATURE_dbus=OFF
-DINPUT_opengl=no
-DFEATURE_opengl=OFF
-DFEATURE_vulkan=OFF
-DFEATURE_concurrent=OFF
-DFEATURE_xml=OFF
-DFEATURE_network=OFF
-DFEATURE_printsupport=OFF
-DFEATURE_tabletevent=OFF
-DFEATURE_jpeg=OFF
-DFEATURE_gif=OFF
-DFEATURE_ico=OFF
-DFEATURE_system_zlib=OFF
-DFEATURE_system_png=OFF
-DFEATURE_system_pcre2=OFF
-DFEATURE_system_harfbuzz=OFF
-DFEATURE_system_freetype=OFF
-DFEATURE_direct2d1_1=OFF
-DFEATURE_sessionmanager=OFF
-DFEATURE_systemtrayicon=OFF
-DFEATURE_cssparser=OFF
-DFEATURE_textmarkdownreader=OFF
-DFEATURE_textmarkdownwriter=OFF
-DFEATURE_textodfwriter=OFF
-DFEATURE_pdf=OFF
-DFEATURE_movie=OFF
-DFEATURE_filesystemmodel=ON
-DFEATURE_undocommand=OFF
-DFEATURE_sharedmemory=OFF
-DFEATURE_systemsemaphore=OFF
-DFEATURE_jalalicalendar=OFF
-DFEATURE_islamiccivilcalendar=OFF
-DFEATURE_sortfilterproxymodel=OFF
-DFEATURE_transposeproxymodel=OFF
-DFEATURE_concatenatetablesproxymodel=OFF
-DFEATURE_graphicsview=OFF
-DFEATURE_mdiarea=OFF
-DFEATURE_dockwidget=OFF
-DFEATURE_calendarwidget=OFF
-DFEATURE_datetimeedit=OFF
-DFEATURE_dial=OFF
-DFEATURE_lcdnumber=OFF
-DFEATURE_fontcombobox=OFF
-DFEATURE_keysequenceedit=OFF
-DFEATURE_colordialog=OFF
-DFEATURE_filedialog=ON
-DFEATURE_fontdialog=OFF
-DFEATURE_progressdialog=OFF
-DFEATURE_errormessage=OFF
-DFEATURE_wizard=OFF
-DFEATURE_splashscreen=OFF
-DFEATURE_toolbox=OFF
-DFEATURE_textbrowser=OFF
-DFEATURE_syntaxhighlighter=OFF
-DFEATURE_commandlinkbutton=OFF"

hash=$( (echo "$options"; cat "$toolchain_src") | sha256sum | cut -c1-12)
qt_cache_enter "qt-$qt_version-mingw64-static-$hash"
qt_cache_need --windows x86_64-w64-mingw32-g++-posix cmake ninja dpkg-source
qt_cache_begin "Building Qt $qt_version for Windows"
qt_cache_unpack

# Qt records the toolchain file's path; keep a copy with the installed Qt
# so the cache does not depend on this clone.
cp "$toolchain_src" "$prefix/mingw-w64-x86_64.cmake"

# Qt's sources name themselves by __FILE__ in a few warnings; the compilers
# write the work folder (source and build) as a neutral name instead of this
# cache's path.
# One flag, quoted inside for the compilers' shell: CMake drops quotes that
# enclose a whole -D value.
prefix_map="-ffile-prefix-map='$work'=qt-build"
# shellcheck disable=SC2086
logged "configuring Qt" cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
    $options
# Ninja itself, not through cmake --build: on TERM it ends the compilers it
# started.
logged "building Qt" ninja -C "$work/build" -j "${JOBS:-8}"
logged "installing Qt" cmake --install "$work/build"
qt_cache_finish
