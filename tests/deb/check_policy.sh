#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package against Debian's policy as lintian knows it (no
# error, no warning; the informational tags are printed), that it installs
# under /usr only, that its changelog is for its version, and that the
# program is built hardened as Debian's packages are.
#
# Usage: check_policy.sh <package.deb> <build folder it was made in>
set -eu

deb=$1
build=$2
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
for tool in lintian readelf dpkg-parsechangelog; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps installs it)"; exit 1; }
done

# lintian's exit code only follows its errors; the tags it prints tell more.
# As root it also says it would rather not run so.
report=$(lintian --display-info "$deb" 2>&1) || true
echo "$report" | grep -v '^running with root privileges' || true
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

program=$unpacked/usr/bin/quivella
readelf -h "$program" | grep -q 'Type: *DYN' || fail "the program is not a position-independent executable"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no read-only relocations (relro)"
readelf -dW "$program" | grep -q -E 'FLAGS.*(BIND_NOW|NOW)' || fail "the program's symbols are not bound at start (bindnow)"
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
