#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/as-root.sh COMMAND [ARG...]
#
# Runs COMMAND as root. A caller who is root runs it as it is. Anyone else
# runs it as root of a user namespace of their own, as unprivileged
# container tools do: the caller is root there and their subordinate ids
# (/etc/subuid, /etc/subgid) are its users 1 to 65535, so the caller's files
# are root's, a Debian root made there gets the owners its packages give it,
# and nothing outside gains a privilege. Where neither is possible it fails,
# saying why and how to run the command instead.
set -eu

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
[ "$(id -u)" -ne 0 ] || exec "$@"

uid=$(id -u)
user=$(id -un 2>/dev/null) || user=$uid
cannot() {
    echo "as-root.sh: this needs root, or a user namespace of one's own, but $1; run it as root instead, in a clone that root owns (sudo make test there; make runs only for the owner of the build folder)" >&2
    exit 1
}

# Ids up to 65534 (nobody) appear in a Debian root.
has_range() {
    [ -r "$1" ] && awk -F: -v u="$user" -v id="$uid" '($1 == u || $1 == id) && $3 >= 65536 { found = 1 }
        END { exit !found }' "$1"
}
if ! command -v newuidmap >/dev/null || ! command -v newgidmap >/dev/null; then
    cannot "newuidmap or newgidmap, which map the ids of a user namespace, is missing (scripts/install-deps.sh installs uidmap)"
fi
for file in /etc/subuid /etc/subgid; do
    has_range "$file" ||
        cannot "$user has no range of 65536 subordinate ids in $file for a user namespace (usermod --add-subuids and --add-subgids give one)"
done
if ! problem=$(unshare --user true 2>&1); then
    cannot "this machine does not let ordinary users make user namespaces ($problem; see the sysctls user.max_user_namespaces and kernel.unprivileged_userns_clone)"
fi
if ! problem=$(unshare --user --map-root-user --map-auto true 2>&1); then
    cannot "mapping $user's subordinate ids into a user namespace failed ($problem)"
fi
exec unshare --user --map-root-user --map-auto -- "$@"
