#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/install-deps.sh for an ordinary user: with everything installed
# it needs no root and no sudo at all; with something missing and no sudo
# it can use, it installs nothing and says in one message what is missing
# and the commands to run as root. What each set asks for: --build what
# building and running need (no test tools), --test the rest as well.
#
# The machine is played by stand-ins on a PATH of the test's own: id (an
# ordinary user), dpkg-query and locale -a (all installed, or nothing),
# apt-cache (clang 14), and sudo and apt-get, which note every call.
#
# Usage: check_install_deps.sh <source folder> <work folder>
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
fresh_work

bin="$work/bin"
mkdir -p "$bin"
for tool in sh grep sed head cut env cat; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
# stub NAME BODY: a stand-in for NAME that runs the shell text BODY.
stub() {
    printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
    chmod +x "$bin/$1"
}
# shellcheck disable=SC2016 # the stand-ins' own scripts
{
stub id 'case $1 in -u) echo 4242 ;; *) echo learner ;; esac'
stub dpkg-query '[ "${MACHINE_HAS:-}" = all ] && printf "ii "'
stub locale '[ "${MACHINE_HAS:-}" = all ] && printf "C.utf8\nde_DE.utf8\nfr_FR.utf8\nde_CH.utf8\nen_US.utf8\n"; echo C'
stub apt-cache 'printf "clang\n  Depends: clang-14\n"'
stub apt-get "echo \"apt-get \$*\" >>'$work/calls'"
stub localedef "echo \"localedef \$*\" >>'$work/calls'"
}
# The one sudo of the rows that have one: it lets no one in without a
# password, and there is no terminal to ask for one.
usable_sudo() {
    stub sudo "echo \"sudo \$*\" >>'$work/calls'; echo 'sudo: a password is required' >&2; exit 1"
}

# run WHAT HAS OPTION: install-deps.sh OPTION on a machine that has HAS
# (all or nothing); sets output and status.
run() {
    rm -f "$work/calls"
    status=0
    output=$(MACHINE_HAS=$2 PATH="$bin" "$bin/sh" "$source/scripts/install-deps.sh" "$3" </dev/null 2>&1) || status=$?
    calls=$(cat "$work/calls" 2>/dev/null || true)
}
# has WHAT TEXT...: the output must hold every TEXT.
has() {
    what=$1
    shift
    for text in "$@"; do
        printf '%s\n' "$output" | grep -qF -e "$text" || fail "$what: the message lacks '$text': $output"
    done
}
# lacks WHAT TEXT...: the output must hold no TEXT.
lacks() {
    what=$1
    shift
    for text in "$@"; do
        ! printf '%s\n' "$output" | grep -qw -e "$text" || fail "$what: the message names '$text': $output"
    done
}

for sudo in none unusable; do
    rm -f "$bin/sudo"
    [ $sudo = none ] || usable_sudo

    run "everything installed" all --test
    if [ $status -ne 0 ] || [ -n "$output" ] || [ -n "$calls" ]; then
        fail "sudo $sudo, everything installed: status $status, calls '$calls': $output"
    fi

    what="sudo $sudo, nothing installed, --test"
    run "$what" nothing --test
    [ $status -ne 0 ] || fail "$what: succeeded: $output"
    case $calls in
    *apt-get* | *localedef*) fail "$what: ran as an ordinary user: $calls" ;;
    esac
    has "$what" "apt-get install --no-install-recommends" "apt-get update" "localedef -i de_DE -f UTF-8 de_DE.UTF-8" \
        "localedef -i en_US -f UTF-8 en_US.UTF-8" " as root"
    for package in cmake qt6-base-dev xdg-utils mount lintian xvfb libclang-rt-14-dev fonts-dejavu-core; do
        printf '%s\n' "$output" | grep 'apt-get install' | grep -qw -e "$package" ||
            fail "$what: the install command lacks $package: $output"
    done
    [ "$(printf '%s\n' "$output" | grep -c 'apt-get install')" -eq 1 ] || fail "$what: not one install command: $output"

    what="sudo $sudo, nothing installed, --build"
    run "$what" nothing --build
    [ $status -ne 0 ] || fail "$what: succeeded: $output"
    ! printf '%s\n' "$calls" | grep -q -e apt-get -e localedef || fail "$what: ran as an ordinary user: $calls"
    has "$what" cmake qt6-base-dev xdg-utils fonts-liberation2
    lacks "$what" lintian xvfb mmdebstrap clang-tidy localedef libreoffice-calc-nogui
    [ $failed -ne 0 ] || echo "ok: sudo $sudo: nothing asked of root with everything installed; one message with the commands otherwise"
done

rm -rf "$work"
[ $failed -eq 0 ] && echo PASS
exit $failed
