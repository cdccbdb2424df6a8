#!/bin/sh
# Fails when a tracked shell script has anything shellcheck reports, or a
# tracked Python file anything pyflakes reports. Scripts are found by their
# first line as well as by their extension, since most have none: a
# shebang, or for a shell file that is only sourced, the shellcheck
# directive that names its shell.
set -eu
cd "$(dirname "$0")/.."

for tool in shellcheck pyflakes3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lint.sh: $tool not found (run scripts/install-deps.sh)" >&2
        exit 2
    fi
done

status=0
# scripts_of KIND: the tracked files of that kind (shell or python), one a line.
scripts_of() {
    git ls-files | while IFS= read -r f; do
        [ -f "$f" ] || continue
        case $1:$f:$(head -n 1 "$f") in
        shell:*:'#!/bin/sh'* | shell:*:'#!/bin/bash'* | shell:*:'#!/usr/bin/env sh'* | \
            shell:*:'#!/usr/bin/env bash'* | shell:*:'# shellcheck shell='* | \
            python:*.py:* | python:*:'#!/usr/bin/python3'* | python:*:'#!/usr/bin/env python3'*)
            printf '%s\n' "$f"
            ;;
        esac
    done
}
shell_scripts=$(scripts_of shell)
python_files=$(scripts_of python)

if [ -n "$shell_scripts" ]; then
    # One name a line, so that paths with blanks stay whole.
    printf '%s\n' "$shell_scripts" | tr '\n' '\0' | xargs -0 shellcheck --external-sources || status=1
fi
if [ -n "$python_files" ]; then
    printf '%s\n' "$python_files" | tr '\n' '\0' | xargs -0 pyflakes3 || status=1
fi
if [ "$status" -ne 0 ]; then
    echo "lint.sh: the scripts above have warnings" >&2
fi
exit "$status"
