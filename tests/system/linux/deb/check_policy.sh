#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package against Debian's policy as lintian knows it (no
# error, no warning; the informational tags are printed), that it installs
# under /usr only, that its changelog is for its version, that it depends on
# the libraries its programs link in the versions of this machine's release,
# that the program is built hardened as Debian's packages are, with no run
# path of its own, and that its help document is the one every other build
# makes (the Windows downloads take theirs from the native build).
#
# Usage: check_policy.sh <package.deb> <build folder it was made in> <help document of another build>
set -eu

deb=$1
build=$2
document=$3
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
for tool in lintian readelf dpkg-parsechangelog dpkg-shlibdeps pdffonts; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done

# lintian's exit code only follows its errors; the tags it prints tell more.
# As root it also says it would rather not run so.
report=$(lintian --display-info "$deb" 2>&1) || true
echo "$report" | grep -v '^running with root privileges' || true
# AppStream 1.0 (Debian 13) warns when the metadata names no homepage, and
# lintian then calls the metadata failed. The project has no site to name,
# so that warning alone is let through: the metadata must pass with it
# made pedantic, and name no homepage.
appstream_tag='^W: quivella: appstream-metadata-validation-failed'
if echo "$report" | grep -q "$appstream_tag"; then
    metadata=$(mktemp -d)
    dpkg-deb -x "$deb" "$metadata"
    if ! grep -q -r '<url type="homepage"' "$metadata/usr/share/metainfo" &&
        appstreamcli validate-tree --no-net --override=url-homepage-missing=pedantic "$metadata"; then
        report=$(echo "$report" | grep -v "$appstream_tag")
    fi
    rm -rf "$metadata"
fi
if echo "$report" | grep -q -E '^(E|W): '; then
    fail "lintian reports errors or warnings"
fi
if echo "$report" | grep -v '^running with root privileges' | grep -q -v -E '^[EWIPNX]: '; then
    fail "lintian did not run through"
fi

outside=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v -E '^\./(usr/)?$' | grep -v '^\./usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
if dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -q '^\./usr/local/'; then
    fail "files under /usr/local"
fi

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
dpkg-deb -x "$deb" "$unpacked"
version=$(dpkg-deb -f "$deb" Version)
gzip -dc "$unpacked/usr/share/doc/quivella/changelog.gz" >"$unpacked/changelog"
logged=$(dpkg-parsechangelog -l "$unpacked/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's last entry is for version $logged, the package is $version"

# The library dependencies are those dpkg-shlibdeps finds in the
# package's programs on this machine, each as it names it: a list written
# by hand, or one taken from another release, differs. Whatever else the
# package depends on must not name a library package of its own.
mkdir "$unpacked/debian"
: >"$unpacked/debian/control"
shlibs=$(cd "$unpacked" && find ./usr -type f -perm -u+x -exec sh -c 'readelf -h "$1" >/dev/null 2>&1' sh {} \; \
    -exec dpkg-shlibdeps -O {} + 2>"$unpacked/shlibdeps.log") ||
    { cat "$unpacked/shlibdeps.log"; fail "dpkg-shlibdeps failed"; }
[ -n "$shlibs" ] || fail "dpkg-shlibdeps found no program in the package"
split() { tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$' | sort; }
found=$(echo "${shlibs#shlibs:Depends=}" | split)
declared=$(dpkg-deb -f "$deb" Depends | split)
echo "dpkg-shlibdeps: $(echo "$found" | paste -s -d ' ')"
missing=$(echo "$found" | grep -v -x -F "$declared" | paste -s -d " " || true)
[ -z "$missing" ] || fail "the package does not depend on these, which its programs need: $missing"
extra=$(echo "$declared" | grep -v -x -F "$found" || true)
names() { sed 's/[ (].*//' | sort -u; }
twice=$(echo "$extra" | names | grep -x -F "$(echo "$found" | names)" | paste -s -d " " || true)
[ -z "$twice" ] || fail "the package names these libraries beside what dpkg-shlibdeps finds: $twice"

# The rest is the layout's face, Liberation Sans: a package of this
# release that holds it, and no transitional package, which holds nothing
# and may go in the next release.
face=
for name in $(echo "$extra" | names); do
    # "Description-en:" where apt has the archive's translations (Debian 13's roots).
    description=$(apt-cache show --no-all-versions "$name" 2>/dev/null | sed -n 's/^Description\(-[A-Za-z_]*\)\{0,1\}: //p' | head -n 1)
    [ -n "$description" ] || fail "the package depends on $name, which this release does not have"
    case $description in
    *[Tt]ransitional*) fail "the package depends on $name, a transitional package on this release: $description" ;;
    esac
    if dpkg -L "$name" 2>/dev/null | grep -q '/LiberationSans-Regular\.ttf$'; then face=$name; fi
done
[ -n "$face" ] || fail "the package depends on no installed package holding Liberation Sans (it names: $(echo "$extra" | names | paste -s -d ' '))"
echo "the layout's face comes with $face"

packaged=$(find "$unpacked/usr" -name "$(basename "$document")")
if [ -z "$packaged" ] || [ "$(echo "$packaged" | wc -l)" -ne 1 ]; then
    fail "the package should hold one $(basename "$document"), it holds: $packaged"
elif ! cmp -s "$packaged" "$document"; then
    fail "the package's help document differs from $document"
fi

# The copyright file covers what the package ships: every font embedded
# in the help document (by its family, "DejaVuSans" of "QFCAAA+DejaVuSans-Bold"),
# and the metadata's own licence, each with a licence paragraph.
copyright=$unpacked/usr/share/doc/quivella/copyright
squeezed=$(tr -d ' ' <"$copyright")
if [ -n "$packaged" ]; then
    for font in $(pdffonts "$packaged" | tail -n +3 | awk '{ print $1 }' | sed 's/^[A-Z]*+//; s/-.*//' | sort -u); do
        echo "$squeezed" | grep -q -F "$font" || fail "the copyright file says nothing of the font $font in the help document"
    done
fi
for metainfo in "$unpacked"/usr/share/metainfo/*.xml; do
    licence=$(sed -n 's|.*<metadata_license>\(.*\)</metadata_license>.*|\1|p' "$metainfo")
    awk -v l="License: $licence" 'prev == "" && $0 == l { found = 1 } { prev = $0 } END { exit !found }' "$copyright" ||
        fail "the copyright file has no licence paragraph for $licence, the licence of $(basename "$metainfo")"
done

program=$unpacked/usr/bin/quivella
readelf -h "$program" | grep -q 'Type: *DYN' || fail "the program is not a position-independent executable"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no read-only relocations (relro)"
readelf -dW "$program" | grep -q -E 'FLAGS.*(BIND_NOW|NOW)' || fail "the program's symbols are not bound at start (bindnow)"
runpath=$(readelf -dW "$program" | grep -E '\((RPATH|RUNPATH)\)' || true)
[ -z "$runpath" ] || fail "the program has a run path of its own: $runpath"
symbols=$(readelf --dyn-syms -W "$program")
echo "$symbols" | grep -q '__stack_chk_fail' || fail "the program has no stack protector"
# Fortification shows as the checked variants of C library calls, where the
# program makes a call it can check; with none, the build's commands tell.
if ! echo "$symbols" | grep -q -E ' __[a-z0-9_]+_chk(@|$)'; then
    grep -q -- '-D_FORTIFY_SOURCE=' "$build/compile_commands.json" ||
        fail "the program is not built with fortified C library calls"
fi

[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
