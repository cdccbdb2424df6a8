#!/bin/sh
# Usage: scripts/install-deps.sh [--build | --test | --windows | --web | --doc-fonts]
#
# Installs the Debian packages, and generates the locales, that Quivella
# needs; only what is missing, so a second run does nothing and needs no
# root. The lists below are the one place that names them.
#   --build      what building the program and running it need (make run,
#                make build, make package)
#   --test       that and what the tests, benchmarks and checks need besides
#                (make test; the default)
#   --windows    that and what the Windows cross-build and its tests under
#                Wine need
#   --web        only what the browser build and its tests need: the native
#                build of the tools it runs, emscripten and Node (Debian 13)
#   --doc-fonts  only the help document's faces
# Root installs them itself, anyone else with sudo. Without sudo, or where
# sudo cannot be used, it installs nothing and lists what is missing and
# the commands to run as root.
set -eu

# What a build of the program and its tools needs, and running it: Help
# opens the help document with xdg-open (xdg-utils). make package finds the
# package's libraries with dpkg-shlibdeps (dpkg-dev) and file.
build_packages="
cmake
g++
make
git
pkg-config
qt6-base-dev
qt6-base-dev-tools
libgl-dev
libxcb1-dev
fontconfig
dpkg-dev
file
xdg-utils
"

# What the tests, benchmarks and checks need besides. libfast-float-dev is
# the reading of numbers that the browser build's model uses, which
# tst_decimalfromchars and the fuzzer hold against the standard library's.
# The tests of the Debian roots mount (mount), even on a minimal machine;
# openbox is the window manager that puts a title bar on the window in the
# end-to-end test of its placement.
# The screen-reader test reads the window through AT-SPI, as Orca does: its
# bus (at-spi2-core) in a private session bus (dbus-daemon's
# dbus-run-session), read with the client library Orca uses (pyatspi).
packages="
mount
locales
xvfb
xdotool
xclip
x11-utils
openbox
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
dbus-daemon
at-spi2-core
python3-pyatspi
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

uid=$(id -u)

# The tests run the program under regional settings with a comma and with
# other grouping symbols, so the C library must really have those locales;
# LibreOffice reads the copied numbers under German and American ones. The
# Windows tests run Wine under en_US.UTF-8: without that locale Wine cannot
# start a program from a folder whose name has non-ASCII letters.
locale_names="de_DE fr_FR de_CH en_US"

installed() {
    [ "$(dpkg-query -W -f '${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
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

# The sanitizer and libFuzzer runtimes come in a package named after clang's
# major version: the one that matches the clang this release installs.
clang_runtime() {
    if command -v clang >/dev/null 2>&1; then
        version=$(clang -dumpversion | cut -d. -f1)
    else
        version=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
    fi
    [ -z "$version" ] || echo "libclang-rt-$version-dev"
}

set -- "${1:---test}"
case $1 in
--build) wanted="$build_packages $doc_font_packages" locales= ;;
--test) wanted="$build_packages $packages $doc_font_packages $(clang_runtime)" locales=$locale_names ;;
--windows) wanted="$build_packages $packages $doc_font_packages $(clang_runtime) $windows_packages" locales=$locale_names ;;
--web) wanted="$build_packages $doc_font_packages $web_packages" locales= ;;
--doc-fonts) wanted=$doc_font_packages locales= ;;
*)
    echo "usage: $0 [--build | --test | --windows | --web | --doc-fonts]" >&2
    exit 2
    ;;
esac

missing=
for p in $wanted; do
    case " $missing " in
    *" $p "*) continue ;;
    esac
    installed "$p" || missing="${missing:+$missing }$p"
done
missing_locales=
for name in $locales; do
    if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
        missing_locales="${missing_locales:+$missing_locales }$name"
    fi
done
[ -n "$missing$missing_locales" ] || exit 0

# What is missing, and the commands that install it, for one message.
commands=
if [ -n "$missing" ]; then
    commands="    apt-get update
    apt-get install --no-install-recommends $missing
"
fi
for name in $missing_locales; do
    commands="$commands    localedef -i $name -f UTF-8 $name.UTF-8
"
done
cannot() {
    {
        echo "install-deps.sh: Debian packages or locales that this needs are missing, and installing them needs root, but $1; nothing was installed. Run these as root (su -, or sudo), then this again:"
        printf '%s' "$commands"
    } >&2
    exit 1
}

# Root installs; anyone else through sudo, when it is there and lets them.
# sudo asks for a password only on a terminal.
if [ "$uid" -eq 0 ]; then
    as_root=
elif ! command -v sudo >/dev/null 2>&1; then
    cannot "sudo is not installed"
elif sudo -n true 2>/dev/null; then
    as_root=sudo
elif [ -t 0 ] && sudo -v; then
    as_root=sudo
else
    cannot "sudo cannot be used here (no terminal to ask for a password, or $(id -un 2>/dev/null || echo "$uid") may not use it)"
fi

# apt_install PACKAGE...; sudo passes on no environment of the caller's.
apt_install() {
    if ! $as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "$@"; then
        # Lists can be stale on a machine that was kept; refresh once and retry.
        $as_root apt-get update
        $as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "$@"
    fi
}

if [ -n "$missing" ]; then
    # A fresh machine may have never fetched the package lists.
    if ! lists_fetched; then
        $as_root apt-get update
    fi
    echo "Installing: $missing"
    # shellcheck disable=SC2086 # one argument a package
    apt_install $missing
fi
# A machine that had no package lists could not tell which clang's runtime
# it needs before installing clang.
case $1 in
--test | --windows)
    runtime=$(clang_runtime)
    if [ -n "$runtime" ] && ! installed "$runtime"; then
        echo "Installing: $runtime"
        apt_install "$runtime"
    fi
    ;;
esac
for name in $missing_locales; do
    echo "Generating the locale $name.UTF-8"
    $as_root localedef -i "$name" -f UTF-8 "$name.UTF-8"
done
