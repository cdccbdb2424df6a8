#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/check-owner.sh WHO FOLDER...
# Fails, with a message that WHO starts and that names the owner, when a
# FOLDER, or the nearest folder above it where it does not exist yet,
# belongs to another user than the caller (scripts/root-places.sh says
# why). The Makefile runs it before every target that builds.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 WHO FOLDER..." >&2
    exit 2
fi
# shellcheck source=scripts/root-places.sh
. "$(dirname "$0")/root-places.sh"
who=$1
shift
for folder in "$@"; do
    same_owner "$who" "$folder"
done
