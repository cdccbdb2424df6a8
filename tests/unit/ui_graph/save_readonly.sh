#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Save graph… and Save data… into a folder that cannot be written: each
# must show one box naming the file and the system's reason and leave no
# file. Root may write into any folder whatever its permissions, so the
# folder is a read-only bind mount, in a mount namespace of the test's own
# (as root, or as root of a user namespace through scripts/as-root.sh).
# The widget test's rows for it run only where QUIVELLA_TEST_READONLY_FOLDER
# names such a folder; this script sees that they ran and passed.
#
# Usage: save_readonly.sh <source folder> <tst_graphsave binary> <work folder>
set -eu

if [ $# -ne 3 ]; then
    echo "usage: $0 <source folder> <tst_graphsave binary> <work folder>" >&2
    exit 2
fi
source=$1
test=$2
work=$3
if [ -z "${IN_MOUNT_NAMESPACE:-}" ]; then
    IN_MOUNT_NAMESPACE=1 exec "$source/scripts/as-root.sh" \
        unshare --mount --propagation private -- "$0" "$@"
fi

mkdir -p "$work"
folder=$(mktemp -d "$work/read-only.XXXXXX")
output=$(mktemp "$work/output.XXXXXX")
mounted=
cleanup() {
    if [ -n "$mounted" ]; then umount "$folder" || true; fi
    rmdir "$folder" || true
    rm -f "$output"
}
trap cleanup EXIT
if ! mount --bind "$folder" "$folder" || ! mount -o remount,bind,ro "$folder"; then
    echo "FAIL: cannot make $folder a read-only bind mount; nothing is tried"
    exit 1
fi
mounted=1
if touch "$folder/probe" 2>/dev/null; then
    rm -f "$folder/probe"
    echo "FAIL: $folder can still be written after its read-only mount; nothing is tried"
    exit 1
fi

status=0
QUIVELLA_TEST_READONLY_FOLDER=$folder "$test" failureLeavesNoFile >"$output" 2>&1 || status=$?
cat "$output"
if [ "$status" -ne 0 ]; then
    echo "FAIL: $test ended with $status"
    exit 1
fi
for command in graph data; do
    if ! grep -qF "PASS   : TestGraphSave::failureLeavesNoFile($command, read-only folder)" "$output"; then
        echo "FAIL: the row for Save $command into the read-only folder did not pass"
        exit 1
    fi
done
if [ -n "$(ls -A "$folder")" ]; then
    echo "FAIL: files were left in the read-only folder: $(ls -A "$folder")"
    exit 1
fi
echo "PASS: both Save commands into a read-only folder showed the box and wrote nothing"
