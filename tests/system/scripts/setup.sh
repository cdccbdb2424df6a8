# shellcheck shell=sh disable=SC2034 # source, work and failed are for the sourcing script
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests of the project's scripts, which all take
# <source folder> <work folder>: checks that both are given and sets
#
#   source      the source folder, by its real path
#   work        the work folder as given; fresh_work empties it (or makes
#               it) and sets it to its real path
#   fail WHAT   reports a failed check without stopping the test, and sets
#   failed      to 1 (it starts at 0), for the test's exit status
#
# The usage line names the sourcing script.
if [ $# -ne 2 ]; then
    echo "usage: $0 <source folder> <work folder>" >&2
    exit 2
fi
source=$(realpath "$1")
work=$2
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

fresh_work() {
    rm -rf "$work"
    mkdir -p "$work"
    work=$(realpath "$work")
}
