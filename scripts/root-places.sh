# shellcheck shell=sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that make and keep Debian roots (debian-root.sh,
# test-in-debian.sh, on-debian13.sh). A root made again is removed first, so
# a root may only lie where nothing else of the user's can: under one of the
# clone's build folders (build, build-*) or in the user's cache
# (${XDG_CACHE_HOME:-~/.cache}/quivella), by its resolved path, so that no
# symbolic link, `..` or doubled slash leads elsewhere. And a root, or the
# build folder it lies in, is used only by the user who made it: a root
# that an ordinary user made in a namespace of their own holds that user's
# setuid programs, which real root must never run, and what real root
# writes into a user's clone the user can no longer remove.
#
#   root_place WHO CLONE DIR   sets place to DIR's resolved path, or ends
#                              the script (its name WHO starts the message)
#                              saying why DIR is refused
#   root_folder WHO DIR        ends the script when DIR holds anything but
#                              what test-in-debian.sh and on-debian13.sh
#                              keep there: lock, and the root with its
#                              lock and log
#   same_owner WHO PATH        ends the script when the nearest existing
#                              folder of PATH (itself or a parent) belongs
#                              to another user than the caller, naming the
#                              owner

root_place() {
    place_who=$1
    place_clone=$(realpath -m -- "$2")
    place_dir=$3
    if [ -z "$place_dir" ]; then
        echo "$place_who: an empty path names no folder" >&2
        exit 2
    fi
    place=$(realpath -m -- "$place_dir")
    place_cache=
    case ${XDG_CACHE_HOME:-} in
    /*) place_cache=$(realpath -m -- "$XDG_CACHE_HOME/quivella") ;;
    *) [ -z "${HOME:-}" ] || place_cache=$(realpath -m -- "$HOME/.cache/quivella") ;;
    esac
    place_why=
    if [ "$place" = / ]; then
        place_why="it is /"
    elif place_home=$(getent passwd | awk -F: -v p="$place" '$6 == p { print $1; exit }') &&
        [ -n "$place_home" ]; then
        place_why="it is the home of $place_home"
    elif [ -n "${HOME:-}" ] && [ "$place" = "$(realpath -m -- "$HOME")" ]; then
        place_why="it is your home"
    else
        case $place in
        "$place_clone"/build/?* | "$place_clone"/build-*/?*) return 0 ;;
        esac
        if [ -n "$place_cache" ]; then
            case $place in
            "$place_cache"/?*) return 0 ;;
            esac
        fi
        place_why="it is not inside a build folder of the clone ($place_clone/build or build-*) nor inside the cache ${place_cache:-(no HOME)}"
    fi
    if [ "$place" != "$place_dir" ]; then
        place_why="$place_why (it resolves to $place)"
    fi
    echo "$place_who: refusing $place_dir: $place_why; a Debian root is made, and removed when it is half-made, only there, so that no other folder can be lost" >&2
    exit 1
}

root_folder() {
    [ -e "$2" ] || return 0
    if [ ! -d "$2" ] || [ -L "$2" ]; then
        echo "$1: refusing $2: it is no folder" >&2
        exit 1
    fi
    for folder_entry in "$2"/* "$2"/.[!.]* "$2"/..?*; do
        [ -e "$folder_entry" ] || [ -L "$folder_entry" ] || continue
        case ${folder_entry##*/} in
        lock | root | root.lock | root.log) ;;
        *)
            echo "$1: refusing $2: it holds ${folder_entry##*/}, which this script did not make; it keeps only lock and root there, and leaves any other folder as it is" >&2
            exit 1
            ;;
        esac
    done
}

same_owner() {
    owner_path=$(realpath -m -- "$2")
    while [ ! -e "$owner_path" ] && [ "$owner_path" != / ]; do
        owner_path=$(dirname "$owner_path")
    done
    owner_uid=$(stat -c %u -- "$owner_path")
    if [ "$owner_uid" != "$(id -u)" ]; then
        owner_name=$(getent passwd "$owner_uid" | cut -d: -f1) || owner_name=
        owner="${owner_name:+$owner_name }(uid $owner_uid)"
        caller_name=$(id -un 2>/dev/null) || caller_name=
        echo "$1: $owner_path belongs to $owner, not to ${caller_name:+$caller_name }(uid $(id -u)), who runs this: build folders and Debian roots are used only by the user who made them; run it as $owner, who may also remove it, or in a clone of your own" >&2
        exit 1
    fi
}
