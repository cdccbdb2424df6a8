# shellcheck shell=sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts whose steps take long. Each step runs in a session
# of its own and the script waits for it, so that an INT or a TERM to the
# script (Ctrl-C, or kill with its PID) ends the whole step at once, whatever
# the step does with the signal, and the script then exits with 130 or 143,
# running its EXIT trap:
#
#   step COMMAND [ARG...]         every process of the step gets TERM and the
#                                 script waits for the first one to end
#   step --kill COMMAND [ARG...]  the first process gets KILL as well, for
#                                 one that ignores TERM (unshare --kill-child,
#                                 whose child then gets KILL too)
#   step --contain COMMAND [ARG...]
#                                 COMMAND runs as the first process of a PID
#                                 namespace of its own (which needs root, or
#                                 root of a user namespace), watched from
#                                 outside by a shell that gets TERM when the
#                                 script ends, however it ends, or is
#                                 signalled; that shell then kills the
#                                 namespace's first process, the kernel every
#                                 other one, and the shell ends only when
#                                 the last of them has: a lock the script
#                                 holds stays held until then
#
# Otherwise a step gets KILL when its script dies of a KILL, which no trap
# sees, but what the step started may live on.
step_pid=
step_kill=
step_signal=
step_signalled() {
    if [ -z "$step_pid" ]; then
        exit "$1"
    fi
    step_signal=$1
    kill -TERM "-$step_pid" 2>/dev/null || true
    if [ -n "$step_kill" ]; then
        kill -KILL "$step_pid" 2>/dev/null || true
    fi
}
trap 'step_signalled 130' INT
trap 'step_signalled 143' TERM

# The watcher of a contained step. unshare waits for its child, the
# namespace's first process, and that one ends only when every process in
# its namespace has ended; unshare holds back TERM and INT meanwhile, so the
# watcher sends KILL to the child, which unshare names in /proc once it has
# forked it.
# shellcheck disable=SC2016
step_watcher='
stopping=
trap "stopping=1" TERM INT HUP
unshare --pid --fork --kill-child -- "$@" &
unshare=$!
while :; do
    while [ -n "$stopping" ] && kill -0 "$unshare" 2>/dev/null; do
        children=$(cat "/proc/$unshare/task/$unshare/children" 2>/dev/null) || children=
        if [ -n "$children" ]; then
            kill -KILL $children 2>/dev/null || true
            break
        fi
        sleep 0.1
    done
    status=0
    wait "$unshare" || status=$?
    kill -0 "$unshare" 2>/dev/null || exit "$status"
done'

step() {
    step_kill=
    step_contain=
    if [ "$1" = --kill ]; then
        step_kill=1
        shift
    elif [ "$1" = --contain ]; then
        step_contain=1
        shift
    fi
    # A job of a shell without job control is no process group's leader, so
    # setsid makes it one without forking: its PID names the group.
    if [ -n "$step_contain" ]; then
        setsid setpriv --pdeathsig TERM sh -c "$step_watcher" sh "$@" &
    else
        setsid setpriv --pdeathsig KILL "$@" &
    fi
    step_pid=$!
    # A signal ends a wait early, and a wait in the trap itself returns at
    # once, so the waiting goes on here until the step has ended.
    while :; do
        step_status=0
        wait "$step_pid" || step_status=$?
        if [ -z "$step_signal" ] || ! kill -0 "$step_pid" 2>/dev/null; then
            break
        fi
    done
    step_pid=
    if [ -n "$step_signal" ]; then
        exit "$step_signal"
    fi
    return "$step_status"
}
