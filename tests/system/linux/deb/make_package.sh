#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package with `make package` into <folder>, and links the
# one package made there as <folder>/quivella.deb for the tests after it.
#
# Usage: make_package.sh <source folder> <folder>
set -eu

source=$1
folder=$2
mkdir -p "$folder"
rm -f "$folder"/quivella_*.deb "$folder/quivella.deb"
# Called from a make, CTest hands on its job server settings, which mean
# nothing to this make. The folder goes in the environment, which the
# Makefile takes as it is written: on make's command line a $(...) in the
# path would be run.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PACKAGE_DIR="$folder" make -C "$source" package
set -- "$folder"/quivella_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "FAIL: make package made $# packages in $folder: $*"
    exit 1
fi
ln -s "$(basename "$1")" "$folder/quivella.deb"
echo "PASS: $1"
