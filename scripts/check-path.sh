#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/check-path.sh [PATH...]
#
# Fails, with a message that names the character, when the path of this
# clone (as the shell sees it and as the kernel resolves it) or any PATH
# given holds a character that make, CMake or rcc cannot take in a path:
# $ ` " \ ; | & < > # % * ? [ ] or a newline. make expands $(...) in what
# it reads, CMake splits lists at ; and reads the others as its own syntax,
# so a build there would fail with a wall of errors, or run what the path
# says. Spaces, ' and letters of any language are fine. Prints nothing and
# succeeds otherwise; the Makefile and the scripts that build run it before
# they write anything.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd && echo x)
here=${here%?x}
real=$(cd "$here" && pwd -P && echo x)
real=${real%?x}

newline='
'
# check WHAT PATH
check() {
    case $2 in
    *"$newline"*) bad="a newline" ;;
    *'$'*) bad='$' ;;
    *'`'*) bad='`' ;;
    *'"'*) bad='"' ;;
    *\\*) bad=\\ ;;
    *';'*) bad=';' ;;
    *'|'*) bad='|' ;;
    *'&'*) bad='&' ;;
    *'<'*) bad='<' ;;
    *'>'*) bad='>' ;;
    *'#'*) bad='#' ;;
    *'%'*) bad='%' ;;
    *'*'*) bad='*' ;;
    *'?'*) bad='?' ;;
    *'['*) bad='[' ;;
    *']'*) bad=']' ;;
    *) return 0 ;;
    esac
    [ "$bad" = "a newline" ] || bad="the character $bad"
    printf '%s\n' "check-path.sh: $1 $2 holds $bad, which make, CMake or rcc cannot take in a path; nothing was built. Move it to a folder whose path has none of \$ \` \" \\ ; | & < > # % * ? [ ] or a newline (spaces, ' and any letters are fine)." >&2
    exit 1
}

check "the clone's path" "$here"
check "the clone's path" "$real"
for path in "$@"; do
    check "the path" "$path"
done
