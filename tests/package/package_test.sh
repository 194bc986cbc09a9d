#!/bin/sh
# Makes the Debian package of the build in $1 and checks its control fields
# and the files it installs.
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/quenlar-tovrel_*.deb)

fail() { echo "FAIL: $*"; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quenlar-tovrel ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
for dependency in libqt6webenginewidgets6 libqt6widgets6 libqt6network6 libxml2 libqt6webenginecore6-bin qt6-qpa-plugins; do
    field Depends | grep -q "\b$dependency\b" || fail "Depends lacks $dependency: $(field Depends)"
done
field Depends | grep -q -- "-dev\b" && fail "Depends names a development package: $(field Depends)"

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expected=$(printf '%s\n' ./usr/bin/tovrel ./usr/share/applications/tovrel.desktop \
    ./usr/share/icons/hicolor/scalable/apps/tovrel.svg | sort)
[ "$files" = "$expected" ] || fail "files are: $files"

dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/tovrel.desktop > "$out/entry"
grep -qx 'Name=Quenlar Tovrel' "$out/entry" || fail "desktop entry name"
grep -qx 'Categories=Network;Feed;' "$out/entry" || fail "desktop entry categories"
echo "PASS: $deb"
