#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# debian-root.sh killed with KILL while mmdebstrap makes the root: once the
# lock beside the root is free, no process of the run is left, none of
# mmdebstrap's temporary files is left outside the root, and a second run
# at once removes the half-made root and begins afresh, with nothing of the
# first run writing into it.
#
# mmdebstrap stops early at a hook of the test's own (a stand-in earlier in
# PATH adds it to the real one): in the first run it writes into the root
# without end, in the second it notes what the root holds and fails, so no
# archive is needed. It all runs in PID and mount namespaces of the test's
# own, where the test's shell is the first process and every other process
# in /proc is one of the runs'.
#
# Usage: check_root_kill.sh <source folder> <work folder>
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
if [ -z "${IN_PID_NAMESPACE:-}" ]; then
    IN_PID_NAMESPACE=1 exec "$source/scripts/as-root.sh" unshare --mount --propagation private --pid --fork \
        --kill-child --mount-proc -- "$source/tests/system/scripts/check_root_kill.sh" "$@"
fi
fresh_work

# The root lies in the cache, wherever the build folder is.
export HOME="$work/home"
unset XDG_CACHE_HOME
root=$HOME/.cache/quivella/kill-test/root
# shellcheck source=/dev/null
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mkdir -p "$work/bin" "$work/tmp"
# The hooks find the work folder in the environment: written into their
# text, a quote in its path would end their quoting.
export KILL_TEST_WORK="$work"
# shellcheck disable=SC2016
cat >"$work/bin/mmdebstrap" <<EOF
#!/bin/sh
printf '%s\n' "\${TMPDIR:-}" >"$work/mmdebstrap-tmpdir"
case \$KILL_TEST_HOOK in
write) hook='echo started >"\$KILL_TEST_WORK/hook-started"; i=0; while :; do i=\$((i + 1)); : >"\$1/tmp/written-\$((i % 50))"; done' ;;
check) hook='ls -A "\$1" "\$1/tmp" >"\$KILL_TEST_WORK/second-run-saw"; exit 1' ;;
esac
exec /usr/bin/mmdebstrap --setup-hook="\$hook" "\$@"
EOF
chmod +x "$work/bin/mmdebstrap"
export PATH="$work/bin:$PATH"
export TMPDIR="$work/tmp"

# left: the processes in this namespace but this shell and those that have
# ended and wait to be reaped, one a line with its command line.
left() {
    left=
    for process in /proc/[0-9]*; do
        [ "$process" != /proc/1 ] || continue
        read -r stat 2>/dev/null <"$process/stat" || continue
        stat=${stat##*) }
        [ "${stat%% *}" != Z ] || continue
        command_line=
        read -r command_line 2>/dev/null <"$process/cmdline" || true
        left="$left${process#/proc/}: $command_line
"
    done
}

KILL_TEST_HOOK="write" "$source/scripts/debian-root.sh" "$suite" "$root" >"$work/first-run.log" 2>&1 &
first=$!
while [ ! -f "$work/hook-started" ]; do
    if ! kill -0 "$first" 2>/dev/null; then
        fail "the first run ended before mmdebstrap's hook began: $(cat "$work/first-run.log")"
        exit 1
    fi
    sleep 0.1
done
left
# The script, the watcher, unshare, mmdebstrap's three and the hook: a
# kill that missed some would leave them.
[ "$(printf '%s' "$left" | grep -c -F mmdebstrap)" -ge 3 ] ||
    fail "mmdebstrap's processes are not seen here, so none could be missed: $left"

# What mmdebstrap leaves when it is killed lies in its TMPDIR, which must
# be inside the root, removed with it.
case $(cat "$work/mmdebstrap-tmpdir") in
"$root"/*) ;;
*) fail "mmdebstrap's temporary files go to $(cat "$work/mmdebstrap-tmpdir"), outside the root being made" ;;
esac
[ $failed -ne 0 ] || echo "ok: mmdebstrap is writing into the root, its temporary files in it too"

kill -KILL "$first"
wait "$first" 2>/dev/null || true
flock "$root.lock" true
# The last holder of the lock lets it go while it exits, a moment before it
# is gone: a process with no command line any more is given a few seconds
# to end; one that runs on stays in the list.
tries=0
left
while [ -n "$left" ] && [ $tries -lt 50 ] && ! printf '%s' "$left" | grep -q -v -x -E '[0-9]+: '; do
    sleep 0.1
    tries=$((tries + 1))
    left
done
if [ -n "$left" ]; then
    fail "processes of the killed run are left once its lock is free:
$left"
elif [ -n "$(ls -A "$work/tmp")" ]; then
    fail "the killed run left temporary files outside the root: $(ls -A "$work/tmp")"
else
    echo "ok: nothing of the killed run is left once its lock is free"
fi

if output=$(KILL_TEST_HOOK="check" "$source/scripts/debian-root.sh" "$suite" "$root" 2>&1); then
    fail "the second run's mmdebstrap did not stop at the hook: $output"
elif [ ! -f "$work/second-run-saw" ]; then
    fail "the second run did not get as far as mmdebstrap's hook: $output"
elif grep -q written- "$work/second-run-saw"; then
    fail "the second run's root holds what the first run wrote: $(cat "$work/second-run-saw")"
else
    echo "ok: a second run makes the root afresh"
fi
left
[ -z "$left" ] || fail "processes of the second run are left: $left"

rm -rf "$work"
[ $failed -eq 0 ] && echo PASS
exit $failed
