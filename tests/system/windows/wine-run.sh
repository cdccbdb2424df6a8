#!/bin/sh
# wine-run.sh <prefix> <program> [arguments]: runs a Windows program under
# 64-bit Wine in its own prefix, which the first call creates. The tests of
# the cross-build run through it.
set -eu
WINEPREFIX=$(realpath -m "$1")
shift
# Wine takes the Windows regional settings from the locale, but a prefix in
# use by programs of another locale may keep its own; so each locale other
# than the default gets a prefix of its own.
locale="${LC_ALL:-${LANG:-C}}"
case "$locale" in
C | C.* | POSIX) ;;
*)
    # Wine reads file names and arguments in the locale's character set:
    # without it, a program in a folder with non-ASCII letters cannot start.
    normal() { tr '[:upper:]' '[:lower:]' | tr -d -- '-'; }
    if ! locale -a 2>/dev/null | normal | grep -qxF "$(printf '%s\n' "$locale" | normal)"; then
        echo "wine-run.sh: the locale $locale is not generated on this machine (scripts/install-deps.sh generates it)" >&2
        exit 1
    fi
    case "$locale" in
    en_US.*) ;;
    *) WINEPREFIX="$WINEPREFIX-$(printf '%s' "$locale" | tr -c 'A-Za-z0-9_' '-')" ;;
    esac
    ;;
esac
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompts; nothing here needs them. Wine's menu
# builder stays off, whatever the caller sets: it would write the icons and
# menu entries of the shortcuts that the installers make into the user's
# ~/.local/share, outside the build.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"
# Qt writes its messages and test reports to the standard streams rather
# than to the debugger, which Wine has no console window to tell apart.
export QT_FORCE_STDERR_LOGGING=1
# Wine's OpenGL goes through Mesa, which would keep the shaders it compiles
# in the user's ~/.cache; the tests need no such cache.
export MESA_SHADER_CACHE_DISABLE=true
wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
    echo "wine-run.sh: $wine is missing; run scripts/install-deps.sh --windows" >&2
    exit 1
fi
mkdir -p "$(dirname "$WINEPREFIX")"
# Tests start in parallel; one of them makes the prefix, the others wait.
# shellcheck disable=SC2016
flock "$WINEPREFIX.lock" sh -c '
    if [ ! -f "$WINEPREFIX/.ready" ]; then
        rm -rf "$WINEPREFIX"
        "$1" wineboot --init >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
        touch "$WINEPREFIX/.ready"
    fi' sh "$wine"
# Wine keeps the QT_ variables of the Linux side from Windows programs, and
# gives them each WINEQT_ variable under its QT_ name instead, its value
# untouched whatever characters it holds.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    if value=$(printenv "$name"); then
        export "WINE$name=$value"
    fi
done
exec "$wine" "$@"
