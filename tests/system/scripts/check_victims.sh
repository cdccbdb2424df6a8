#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The scripts that make Debian roots remove a half-made one before making it
# again, so they must take no other folder for one. Each victim of the
# table, a folder that no script made, is offered to debian-root.sh,
# test-in-debian.sh and on-debian13.sh: each must refuse it with a message,
# before mmdebstrap runs, and leave everything in it as it was. A folder
# that belongs to another user is refused even when empty, by the scripts
# and by the Makefile. Against these stand the folders the scripts may take:
# their own half-made root, made again, and an empty folder.
#
# It all runs in a mount namespace of the test's own, in which every file
# system of the machine is read-only and the victims lie in file systems in
# memory (the work folder and a scratch folder outside the clone, /tmp
# unless the clone lies there), so that a script that failed to refuse
# could reach none of the machine's folders. mmdebstrap is a stand-in that
# only says it ran.
#
# Usage: check_victims.sh <source folder> <work folder>
set -eu

# shellcheck source=tests/system/scripts/setup.sh
. "$(dirname "$0")/setup.sh"
if [ -z "${IN_MOUNT_NAMESPACE:-}" ]; then
    IN_MOUNT_NAMESPACE=1 exec "$source/scripts/as-root.sh" \
        unshare --mount --propagation private -- "$source/tests/system/scripts/check_victims.sh" "$@"
fi
fresh_work

# The machine read-only, each file system with its other options kept (a
# user namespace may not drop nosuid or nodev); mountinfo writes a blank in
# a path as \040, which printf %b reads back.
if ! awk '$5 !~ "^/(proc|sys|dev)(/|$)" { print $5, $6 }' /proc/self/mountinfo | while read -r point options; do
    point=$(printf '%b' "$point")
    case ,$options, in
    *,ro,*) continue ;;
    esac
    mount -o "remount,bind,$(echo "$options" | sed 's/^rw/ro/')" "$point" || exit 1
done; then
    echo "FAIL: cannot make the machine's file systems read-only here; nothing is tried"
    exit 1
fi
# The folder outside the clone where the home and the other victims lie:
# one that holds neither the clone nor the work folder, which a file system
# mounted over it would hide.
scratch=
for base in /tmp /var/tmp /mnt /srv; do
    case "$source/" in "$base"/*) continue ;; esac
    case "$work/" in "$base"/*) continue ;; esac
    if [ -d "$base" ]; then
        scratch=$base
        break
    fi
done
if [ -z "$scratch" ]; then
    echo "FAIL: no folder outside the clone ($source) for the victims: /tmp, /var/tmp, /mnt and /srv all hold it or are missing"
    exit 1
fi
mount -t tmpfs victims-work "$work"
mount -t tmpfs victims-scratch "$scratch"
# apt, which the scripts ask for the machine's sources, needs a temporary
# folder it can write, and /tmp may be read-only now.
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"
if touch "$source/.victims-write-test" 2>/dev/null; then
    rm -f "$source/.victims-write-test"
    echo "FAIL: the clone is still writable; nothing is tried"
    exit 1
fi

export HOME=$scratch/victims/home
unset XDG_CACHE_HOME
cache=$HOME/.cache/quivella
outside=$scratch/victims
mkdir -p "$work/bin" "$cache" "$outside"
cat >"$work/bin/mmdebstrap" <<EOF
#!/bin/sh
echo "\$*" >>"$work/mmdebstrap-ran"
exit 1
EOF
chmod +x "$work/bin/mmdebstrap"
# The scripts add the sbin folders after what PATH has.
export PATH="$work/bin:$PATH"

# fill FOLDER: files a user would keep.
fill() {
    mkdir -p "$1/Documents" "$1/root/.cache" "$1/.cache/quivella"
    echo thesis >"$1/Documents/thesis.txt"
    echo notes >"$1/root/notes.txt"
    echo kept >"$1/.cache/quivella/kept"
}
# listing FOLDER: every file in it with its content's hash, or what shows it missing.
listing() {
    if [ -e "$1" ]; then
        (cd "$1" && find . -print | sort | while IFS= read -r f; do
            if [ -f "$f" ] && [ ! -L "$f" ]; then printf '%s %s\n' "$f" "$(md5sum <"$f")"; else printf '%s\n' "$f"; fi
        done)
    else
        echo missing
    fi
}

# The victims. A folder inside the build folder of this test is one a
# script could take by its place alone, so only its content protects it.
fill "$work/files"
fill "$cache/files"
fill "$outside/fakehome"
fill "$HOME"
: >"$work/a-file"
ln -s "$outside/fakehome" "$work/link-out"
ln -s "$outside" "$work/folder-link-out"
up=$(echo "$work" | sed 's|/[^/]*|../|g')

case_failed=0
fail() {
    echo "FAIL: $*"
    failed=1
    case_failed=1
}

# refused WHAT EXPECT SCRIPT ARG...: SCRIPT must fail with a message that
# holds EXPECT, before mmdebstrap runs, and leave the folders it was
# given as they were.
refused() {
    what=$1
    expect=$2
    shift 2
    case_failed=0
    rm -f "$work/mmdebstrap-ran"
    before=$(listing "$work")$(listing "$scratch")
    if output=$("$@" 2>&1 </dev/null); then
        fail "$what: $* did not refuse: $output"
    elif ! printf '%s' "$output" | grep -q -F -e "$expect"; then
        fail "$what: $* failed otherwise than by refusing ($expect): $output"
    fi
    [ ! -e "$work/mmdebstrap-ran" ] || fail "$what: $* ran mmdebstrap"
    [ "$(listing "$work")$(listing "$scratch")" = "$before" ] || fail "$what: $* changed files in the work folder or $scratch"
    [ $case_failed -ne 0 ] || echo "ok: $what: $(printf '%s' "$output" | tail -n 1)"
}

# Each victim, by the path the scripts are given, to each script.
on13=
[ "$(. /etc/os-release && echo "${ID:-}")" = debian ] && [ "$(. /etc/os-release && echo "${VERSION_ID:-0}")" -ge 13 ] &&
    on13=1
# Each victim's row: what it is, the cause a refusal must name, its path.
while IFS='|' read -r victim cause path; do
    [ -n "$victim" ] || continue
    refused "$victim, as a root" "$cause" "$source/scripts/debian-root.sh" victim-test "$path"
    refused "$victim, as test-in-debian's folder" "$cause" "$source/scripts/test-in-debian.sh" victim-test "$path"
    # On Debian 13 on-debian13.sh runs the command on the machine itself.
    if [ -z "$on13" ]; then
        # shellcheck disable=SC2016
        refused "$victim, as on-debian13's folder" "$cause" sh -c 'cd "$1" && exec "$2" "$3" true' sh \
            "$source" "$source/scripts/on-debian13.sh" "$path"
    fi
done <<EOF
a folder with files in the build folder|it holds|$work/files
a folder with files in the cache|it holds|$cache/files
a folder with files elsewhere|is not inside a build folder|$outside/fakehome
/|it is /|/
/ written //|it is /|//
/root by //root|it is the home of root|//root
/ by /root/..|it is /|/root/..
the home|it is your home|$HOME
the home with a slash|it is your home|$HOME/
a link out of the build folder|resolves to $outside/fakehome|$work/link-out
a path through a link out|resolves to $outside/fakehome|$work/folder-link-out/fakehome
a path out by ..|resolves to $outside/fakehome|$work/$up$outside/fakehome
the cache itself|is not inside a build folder|$cache
a file|is no folder|$work/a-file
EOF

# A test-in-debian folder, with its lock from an earlier run, whose root
# holds files but no root's marker.
mkdir -p "$work/more/root"
: >"$work/more/lock"
echo notes >"$work/more/root/notes.txt"
refused "a test-in-debian root with files" "it holds files but no" "$source/scripts/test-in-debian.sh" victim-test "$work/more"
rm -rf "$work/more"

# Another user's folders: refused even when empty, naming the owner.
mkdir "$work/theirs" "$work/theirs-root"
echo test >"$work/theirs-root/.debian-root-complete"
chown 4242:4242 "$work/theirs" "$work/theirs-root"
refused "another user's empty folder" "uid 4242" "$source/scripts/debian-root.sh" victim-test "$work/theirs"
refused "another user's root, to run in" "uid 4242" "$source/scripts/debian-root.sh" --run "$work/theirs-root" \
    touch "$work/ran-in-theirs"
[ ! -e "$work/ran-in-theirs" ] || fail "a command ran in another user's root"
refused "another user's test-in-debian folder" "uid 4242" "$source/scripts/test-in-debian.sh" victim-test "$work/theirs"
rm -rf "$work/theirs" "$work/theirs-root"

# The Makefile, in a clone of its own whose deps step says it ran: stopped
# before it in a build folder of another user's, and let through in one of
# the caller's.
clone="$work/clone"
mkdir -p "$clone/build"
cp -r "$source/Makefile" "$source/scripts" "$clone/"
cat >"$clone/scripts/install-deps.sh" <<EOF
#!/bin/sh
: >"$work/deps-ran"
exit 3
EOF
chmod +x "$clone/scripts/install-deps.sh"
chown 4242:4242 "$clone/build"
case_failed=0
if output=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u SANITIZE -u BUILD_DIR make -C "$clone" build 2>&1); then
    fail "make ran in another user's build folder: $output"
elif ! printf '%s' "$output" | grep -q -F "uid 4242"; then
    fail "make's refusal does not name the build folder's owner: $output"
fi
[ ! -e "$work/deps-ran" ] || fail "make refused another user's build folder only after its first step"
[ $case_failed -ne 0 ] || echo "ok: make in another user's build folder: $(printf '%s' "$output" | grep -F 'uid 4242')"
chown 0:0 "$clone/build"
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u SANITIZE -u BUILD_DIR make -C "$clone" build >/dev/null 2>&1 || true
[ -e "$work/deps-ran" ] || fail "make stopped in the caller's own build folder"
rm -rf "$clone" "$work/deps-ran"

# What the scripts may take: their own half-made root, which is made again,
# and an empty folder, which becomes one; in the build folder where this
# test's work folder lies in one, else in the cache.
mine=$cache/mine
case $work in
"$source"/build/* | "$source"/build-*/*) mine=$work/mine ;;
esac
case_failed=0
mkdir -p "$mine/etc"
: >"$mine/.debian-root-being-made"
: >"$mine/etc/half-made"
"$source/scripts/debian-root.sh" victim-test "$mine" >/dev/null 2>&1 || true
[ -e "$work/mmdebstrap-ran" ] || fail "debian-root.sh did not make its own half-made root in $mine again"
[ ! -e "$mine/etc/half-made" ] || fail "debian-root.sh kept what its own half-made root held"
[ $case_failed -ne 0 ] || echo "ok: its own half-made root is made again"
case_failed=0
rm -f "$work/mmdebstrap-ran"
mkdir "$cache/empty"
"$source/scripts/debian-root.sh" victim-test "$cache/empty" >/dev/null 2>&1 || true
[ -e "$work/mmdebstrap-ran" ] || fail "debian-root.sh did not take an empty folder in the cache"
[ -e "$cache/empty/.debian-root-being-made" ] || fail "debian-root.sh did not mark the root it began"
[ $case_failed -ne 0 ] || echo "ok: an empty folder in the cache becomes a root"

[ $failed -eq 0 ] && echo PASS
exit $failed
