#!/bin/sh
# Installs the Debian packages Quivella needs to build, test and run.
# Only missing packages are installed, so a second run does nothing.
# With --windows it adds what the Windows cross-build and its tests under
# Wine need; with --doc-fonts it installs only the help document's faces.
# With --web it installs only what the browser build and its tests need:
# the native build of the tools it runs, emscripten and Node (Debian 13).
set -eu

# What a build of the program and its tools needs.
build_packages="
cmake
g++
make
git
pkg-config
qt6-base-dev
qt6-base-dev-tools
libgl-dev
fontconfig
dpkg-dev
"

# What the tests, benchmarks and checks need besides. libfast-float-dev is
# the reading of numbers that the browser build's model uses, which
# tst_decimalfromchars and the fuzzer hold against the standard library's.
packages="
file
locales
xvfb
xdotool
xclip
x11-utils
imagemagick
poppler-utils
desktop-file-utils
appstream
hicolor-icon-theme
libbenchmark-dev
libfast-float-dev
clang
clang-format
clang-tidy
lintian
mmdebstrap
uidmap
python3
shellcheck
python3-pyflakes
libreoffice-calc-nogui
python3-uno
"

# Every face the help document uses, which its tool refuses to do
# without: DejaVu Sans and Serif upright and bold (core) and their italics
# (extra) for the text, Liberation Sans, the program's own face, in the
# picture of the window. --doc-fonts installs these alone, for a machine
# that makes the document but builds nothing (the package test's Debian
# root).
doc_font_packages="
fonts-dejavu-core
fonts-dejavu-extra
fonts-liberation2
"

windows_packages="
g++-mingw-w64-x86-64-posix
ninja-build
dpkg-dev
wine64
nsis
wixl
msitools
python3-olefile
xclip
icoutils
osslsigncode
p7zip-full
"

# Liberation Sans, which the browser build embeds, is among the document's
# faces; python3 writes Qt's notices. Emscripten's C++ library reads no
# doubles with std::from_chars, so the model reads them with fast_float
# (libfast-float-dev). The end-to-end test drives the page in headless
# Chromium and compares its graph with the desktop program's on Xvfb
# (xdotool, ImageMagick).
web_packages="
emscripten
libfast-float-dev
nodejs
ninja-build
zip
python3
chromium
xvfb
xdotool
imagemagick
"

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi

# The tests run the program under regional settings with a comma and with
# other grouping symbols, so the C library must really have those locales;
# LibreOffice reads the copied numbers under German and American ones. The
# Windows tests run Wine under en_US.UTF-8: without that locale Wine cannot
# start a program from a folder whose name has non-ASCII letters.
generate_locales() {
    for name in de_DE fr_FR de_CH en_US; do
        if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
            echo "Generating the locale $name.UTF-8"
            $as_root localedef -i "$name" -f UTF-8 "$name.UTF-8"
        fi
    done
}

lists_fetched() {
    for file in /var/lib/apt/lists/*; do
        case ${file##*/} in
        lock | partial | auxfiles | "*") ;;
        *) return 0 ;;
        esac
    done
    return 1
}

install_missing() {
    missing=""
    for p in "$@"; do
        if ! dpkg -s "$p" >/dev/null 2>&1; then
            missing="$missing $p"
        fi
    done

    [ -z "$missing" ] && return 0

    # A fresh machine may have never fetched the package lists.
    if ! lists_fetched; then
        $as_root apt-get update
    fi

    echo "Installing:$missing"
    # shellcheck disable=SC2086
    if ! DEBIAN_FRONTEND=noninteractive $as_root apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends $missing; then
        # Lists can be stale on a machine that was kept; refresh once and retry.
        $as_root apt-get update
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive $as_root apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends $missing
    fi
}

if [ "${1:-}" = "--doc-fonts" ]; then
    # shellcheck disable=SC2086
    install_missing $doc_font_packages
    exit 0
fi
if [ "${1:-}" = "--web" ]; then
    # shellcheck disable=SC2086
    install_missing $build_packages $doc_font_packages $web_packages
    exit 0
fi
# shellcheck disable=SC2086
install_missing $build_packages $packages $doc_font_packages
# The sanitizer and libFuzzer runtimes come in a package named after clang's
# major version: the one that matches the clang this release installs.
install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
if [ "${1:-}" = "--windows" ]; then
    # shellcheck disable=SC2086
    install_missing $windows_packages
fi
generate_locales
