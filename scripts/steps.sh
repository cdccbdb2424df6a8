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
#
# A step also gets KILL when its script dies of a KILL, which no trap sees.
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

step() {
    step_kill=
    if [ "$1" = --kill ]; then
        step_kill=1
        shift
    fi
    # A job of a shell without job control is no process group's leader, so
    # setsid makes it one without forking: its PID names the group.
    setsid setpriv --pdeathsig KILL "$@" &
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
