#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/debian-root.sh SUITE DIR
#        scripts/debian-root.sh --run [--bind PATH]... DIR COMMAND [ARG...]
#
# The first form makes DIR a minimal Debian root of SUITE (bookworm, trixie,
# ...) with mmdebstrap (--variant=minbase), from the archive this machine's
# apt is configured with and with its keyring, with that archive's update
# and security suites for SUITE in the root's apt sources and their package
# lists kept. A root completed by an earlier run from the same sources is
# kept as it is; a half-made one is made again. DIR must lie in one of the
# clone's build folders or in the user's cache (scripts/root-places.sh), and
# be missing, empty or a root this script made: it writes its marker
# .debian-root-being-made into the folder it made, or found empty, before
# anything else, and replaces it with .debian-root-complete when the root is
# complete; any other folder is refused, never removed. mmdebstrap runs in a
# PID namespace of its own, with its temporary files inside the root, so
# that however the script ends, even by kill -9, nothing it started goes on
# writing, and the lock beside the root is held until all of it has ended.
#
# The second form runs COMMAND inside the root DIR, with the environment it
# is given, in mount and PID namespaces of its own in which DIR is /: the
# root's /proc, /dev and /dev/pts are mounted there only, so nothing stays
# mounted and no process stays behind when the command ends or is killed.
# Each --bind PATH, a folder of the machine, is seen at the same path inside
# the root, so that a clone and the user's cache keep the paths their builds
# recorded; the binding ends with the command too.
#
# Both run as root, or as root of a user namespace (scripts/as-root.sh), in
# which a root made by an ordinary user is owned as it should be; a root,
# and the folder it is made in, must belong to the caller.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
# Debian gives ordinary users no sbin folders in PATH; pivot_root is there.
for sbin in /usr/sbin /sbin; do
    case :$PATH: in
    *:"$sbin":*) ;;
    *) PATH=$PATH:$sbin ;;
    esac
done
export PATH
# shellcheck source=scripts/root-places.sh
. "$here/root-places.sh"
fail() {
    echo "debian-root.sh: $*" >&2
    exit 1
}
usage() {
    echo "usage: $0 SUITE DIR" >&2
    echo "       $0 --run [--bind PATH]... DIR COMMAND [ARG...]" >&2
    exit 2
}
if [ $# -lt 2 ] || [ -z "$1" ] || [ -z "$2" ]; then usage; fi
# Checked before as-root.sh too, where the owner has their own name.
if [ "$1" != --run ]; then
    root_place debian-root.sh "$here/.." "$2"
    same_owner debian-root.sh "$place"
fi
[ "$(id -u)" -eq 0 ] || exec "$here/as-root.sh" "$here/debian-root.sh" "$@"

if [ "$1" = --run ]; then
    shift
    # The folders to bind, one a line, as real paths.
    binds=
    while [ "${1:-}" = --bind ]; do
        if [ $# -lt 2 ] || [ ! -d "$2" ]; then
            fail "--bind needs a folder of this machine, not '${2:-}'"
        fi
        bind=$(realpath "$2")
        case $bind in
        *'
'*) fail "cannot bind a folder whose path holds a newline: $bind" ;;
        esac
        binds="$binds$bind
"
        shift 2
    done
    [ $# -ge 2 ] || usage
    [ -f "$1/.debian-root-complete" ] || fail "$1 is not a Debian root made by this script"
    same_owner debian-root.sh "$1"
    root=$(realpath "$1")
    shift
    # When unshare ends, however it ends, its child gets SIGKILL; as the
    # first process of the PID namespace it takes every other one with it,
    # and the mount namespace goes with its last process. Device nodes come
    # from the machine: a root made in a user namespace has none of its own.
    # shellcheck disable=SC2016
    exec unshare --mount --propagation private --pid --fork --kill-child -- sh -eu -c '
root=$1
binds=$2
shift 2
mount --bind "$root" "$root"
printf "%s" "$binds" | while IFS= read -r bind; do
    mkdir -p "$root$bind"
    mount --bind "$bind" "$root$bind"
done
mount -t proc proc "$root/proc"
for node in null zero full random urandom tty; do
    mount --bind "/dev/$node" "$root/dev/$node"
done
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
# The root becomes the namespace'"'"'s own / (pivot_root with the old / on top,
# then taken away), not a chroot, in which the kernel would refuse the user
# namespaces that the tests inside make.
cd "$root"
pivot_root . .
umount -l .
cd /
exec "$@"
' sh "$root" "$binds" "$@"
fi

[ $# -eq 2 ] || usage
suite=$1
dir=$place
case $suite in
*[!a-z0-9-]*) fail "not a suite name: $suite" ;;
esac
# shellcheck source=scripts/steps.sh
. "$here/steps.sh"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (scripts/install-deps.sh installs it)"

# The machine's own suite names its entries: "bookworm" for the archive,
# "bookworm-updates" and "bookworm-security" for the others.
# shellcheck source=/dev/null
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$host_suite" ] || fail "/etc/os-release names no VERSION_CODENAME"

# One line per configured source of binary packages: URI, suite, component.
# apt reads both the deb822 .sources files and the one-line sources.list,
# and fills in the $(...) fields itself.
# shellcheck disable=SC2016
targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Identifier: Packages' 'Target-Of: deb' | sort -u)
archive=$(echo "$targets" | awk -v s="$host_suite" '$2 == s { print $1; exit }')
[ -n "$archive" ] || fail "no apt source of this machine serves $host_suite"

# The keyring that the machine's apt trusts for that archive (Signed-By in
# a .sources file, signed-by= in sources.list), else Debian's own.
keyring=$(
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v u="$archive" '
            /^[ \t]*$/ { if (match_uri && key != "") exit; match_uri = 0; key = ""; next }
            tolower($1) == "uris:" { for (i = 2; i <= NF; i++) { x = $i; sub("/*$", "/", x); if (x == u) match_uri = 1 } }
            tolower($1) == "signed-by:" && $2 ~ "^/" { key = $2 }
            END { if (match_uri && key != "") print key }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        grep -F " ${archive%/}" "$file" | grep -F "$host_suite" |
            sed -n 's/^deb[ \t]*\[[^]]*signed-by=\([^] \t]*\).*/\1/p'
    done
)
keyring=$(echo "$keyring" | head -n 1)
[ -n "$keyring" ] || keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -r "$keyring" ] || fail "cannot read the archive keyring $keyring"

# The root's apt sources: the archive, and for every other suite the
# machine has of its own release (updates, security), the same for SUITE.
sources=$(echo "$targets" | awk -v host="$host_suite" -v suite="$suite" -v key="$keyring" '
    $2 == host || index($2, host "-") == 1 {
        entry = $1 " " suite substr($2, length(host) + 1)
        if (!(entry in comps)) { order[++n] = entry; comps[entry] = $3 }
        else comps[entry] = comps[entry] " " $3
    }
    END { for (i = 1; i <= n; i++) printf "deb [signed-by=%s] %s %s\n", key, order[i], comps[order[i]] }')

stamp=$dir/.debian-root-complete
making=$dir/.debian-root-being-made
# A folder this script may take: none yet, an empty one, or one that holds
# the marker it wrote into a root it began (or its mark of a complete one).
# Any other folder that holds anything is left as it is: this is checked
# before anything is written, and again under the lock.
claimable() {
    [ -e "$dir" ] || [ -L "$dir" ] || return 0
    if [ ! -d "$dir" ] || [ -L "$dir" ]; then
        fail "refusing $dir: it is no folder, and this script made no root there"
    fi
    if [ ! -f "$making" ] && [ ! -f "$stamp" ] && [ -n "$(ls -A "$dir")" ]; then
        fail "refusing $dir: it holds files but no $(basename "$making") or $(basename "$stamp"), so it is no root this script made; it is left as it is (remove it yourself if it is to go)"
    fi
}
claimable
mkdir -p "$(dirname "$dir")"
# Two runs for one root take turns: the second finds the first one's root.
# Every process of a run holds the lock, so that it is free only when the
# last of them has ended.
exec 8>"$dir.lock"
flock 8
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sources" ]; then
    exit 0
fi
claimable

# A half-made root, or one made from other sources, is made again. Nothing
# may be mounted inside it then, or removing it would reach into the
# mounted file system. mountinfo writes a space, a tab, a newline and a
# backslash in a path as \040, \011, \012 and \134, so the root's path is
# written the same way to compare.
if [ -f "$making" ] || [ -f "$stamp" ]; then
    if REAL=$dir awk 'BEGIN {
            d = ENVIRON["REAL"]
            gsub(/\\/, "\\134", d); gsub(/ /, "\\040", d); gsub(/\t/, "\\011", d); gsub(/\n/, "\\012", d)
        }
        $5 == d || index($5, d "/") == 1 { found = 1 }
        END { exit !found }' /proc/self/mountinfo; then
        fail "$dir has something mounted inside it; unmount it first"
    fi
    rm -rf --one-file-system "$dir"
fi
mkdir -p "$dir"
echo "made by scripts/debian-root.sh for $suite" >"$making"

# mmdebstrap works in mount and PID namespaces of its own, so what it mounts
# in the root while it works is gone when it ends, and in a PID namespace
# of the step's own, which the kernel ends with every process in it even
# when this script is killed. Its temporary files, which it would leave in
# /tmp when killed, go into the root's /tmp. Its log of the last making is
# kept beside the root.
log=$dir.log
mkdir -p "$dir/tmp"
# The entries go to mmdebstrap one an argument.
set -f
IFS='
'
# shellcheck disable=SC2086
if ! step --contain env TMPDIR="$dir/tmp" mmdebstrap --mode=unshare --variant=minbase \
    --skip=check/empty --skip=cleanup/apt/lists --logfile="$log" "$suite" "$dir" $sources; then
    tail -n 30 "$log" >&2
    fail "mmdebstrap of $suite failed; its log is $log"
fi
unset IFS
set +f

# What --run mounts over: device nodes that mmdebstrap cannot make in a user
# namespace, and the folders of /dev.
mkdir -p "$dir/dev/pts" "$dir/dev/shm"
for node in null zero full random urandom tty ptmx; do
    [ -e "$dir/dev/$node" ] || : >"$dir/dev/$node"
done
for link in fd:/proc/self/fd stdin:/proc/self/fd/0 stdout:/proc/self/fd/1 stderr:/proc/self/fd/2; do
    [ -e "$dir/dev/${link%%:*}" ] || [ -L "$dir/dev/${link%%:*}" ] || ln -s "${link#*:}" "$dir/dev/${link%%:*}"
done
[ -r "$dir$keyring" ] || { mkdir -p "$(dirname "$dir$keyring")" && cp "$keyring" "$dir$keyring"; }
echo "$sources" >"$stamp"
rm -f "$making"
