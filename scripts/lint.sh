#!/bin/sh
# Fails when a tracked shell script has anything shellcheck reports, or a
# tracked Python file anything pyflakes reports. Scripts are known by their
# extension, *.sh or *.py; .ci/run, named as CI services expect it, is the
# one shell script without. A tracked executable of any other name fails as
# well, since it would go unchecked.
set -eu
cd "$(dirname "$0")/.."

for tool in shellcheck pyflakes3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lint.sh: $tool not found (run scripts/install-deps.sh)" >&2
        exit 2
    fi
done

# tracked PATHSPEC...: the tracked files that match and are there, one a line.
tracked() {
    git -c core.quotePath=off ls-files -- "$@" | while IFS= read -r f; do
        if [ -f "$f" ]; then
            printf '%s\n' "$f"
        fi
    done
}
# check LIST COMMAND [ARG...]: COMMAND on the files of LIST, one a line, so
# that paths with blanks stay whole.
check() {
    list=$1
    shift
    [ -z "$list" ] || printf '%s\n' "$list" | tr '\n' '\0' | xargs -0 "$@"
}

status=0
check "$(tracked '*.sh' .ci/run)" shellcheck --external-sources || status=1
check "$(tracked '*.py')" pyflakes3 || status=1

tab=$(printf '\t')
unnamed=$(git -c core.quotePath=off ls-files -s | sed -n "s/^100755 [0-9a-f]* [0-9]*$tab//p" |
    grep -v -x -e '.*\.sh' -e '.*\.py' -e '\.ci/run' || true)
if [ -n "$unnamed" ]; then
    printf '%s\n' "$unnamed" | sed 's/^/lint.sh: no .sh or .py, so not checked: /' >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "lint.sh: the scripts above have warnings" >&2
fi
exit "$status"
