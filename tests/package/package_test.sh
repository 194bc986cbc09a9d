#!/bin/sh
# Makes the Debian package of the build in $1 and checks its control fields,
# the files it installs, and that Debian's own checks accept it: lintian
# with no error or warning, the AppStream metadata and the desktop entry
# valid.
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
for dependency in libqt6webenginewidgets6 libqt6widgets6 libqt6network6 libxml2 libqt6webenginecore6-bin qt6-qpa-plugins libqt6svg6 libqt6sql6-sqlite qt6-translations-l10n; do
    field Depends | grep -q "\b$dependency\b" || fail "Depends lacks $dependency: $(field Depends)"
done
field Depends | grep -q -- "-dev\b" && fail "Depends names a development package: $(field Depends)"
field Recommends | grep -q '\bxdg-utils\b' || fail "Recommends lacks xdg-utils: $(field Recommends)"

id=org.tovrel.QuenlarTovrel
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
module=$(printf '%s\n' "$files" | grep '/quenlar-tovrel/tovrel-webengine\.so$' || true)
[ -n "$module" ] || fail "the browser engine module is missing: $files"
expected=$(printf '%s\n' ./usr/bin/tovrel ./usr/bin/quenlar-tovrel "$module" \
    ./usr/share/applications/$id.desktop \
    ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/man/man1/tovrel.1.gz ./usr/share/man/man1/quenlar-tovrel.1.gz \
    ./usr/share/doc/quenlar-tovrel/copyright ./usr/share/doc/quenlar-tovrel/changelog.gz | sort)
[ "$files" = "$expected" ] || fail "files are: $files"

mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
entry="$out/root/usr/share/applications/$id.desktop"
grep -qx 'Name=Quenlar Tovrel' "$entry" || fail "desktop entry name"
grep -qx 'Categories=Network;Feed;' "$entry" || fail "desktop entry categories"
grep -qx 'Exec=quenlar-tovrel' "$entry" || fail "the desktop entry does not run the launcher"
grep -qx "Icon=$id" "$entry" || fail "desktop entry icon"

# Debian's checks. Information and pedantic tags of lintian's may stay.
lintian --fail-on error,warning "$deb" || fail "lintian: errors or warnings, or it did not run"
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$out/root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
echo "PASS: $deb"
