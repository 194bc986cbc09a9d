#!/bin/sh
# A package build ($1 is the source folder) must name the publisher's site:
# without it, or with a text naming the placeholder, configuring fails and
# says which setting to give; with it, configuring succeeds.
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# configure NAME [OPTION...]: configures a package build in a fresh folder;
# its output is left in $work/NAME.log.
configure() {
    name=$1
    shift
    cmake -S "$source" -B "$work/$name" -G Ninja -DTOVREL_PACKAGE=ON -DTOVREL_BUILD_TESTS=OFF \
        -DTOVREL_BUILD_SAMPLE=OFF -DTOVREL_BUILD_BENCH=OFF "$@" > "$work/$name.log" 2>&1
}

# refused NAME SETTING [OPTION...]: configuring fails and names SETTING.
refused() {
    name=$1
    setting=$2
    shift 2
    if configure "$name" "$@"; then
        fail "$name: configured"
    fi
    grep -q "CMake Error" "$work/$name.log" || fail "$name: no error: $(cat "$work/$name.log")"
    grep -q -- "-D$setting=" "$work/$name.log" || fail "$name: the error does not name $setting: $(cat "$work/$name.log")"
}

refused "no site" TOVREL_SITE_ADDRESS
refused "the placeholder site" TOVREL_SITE_ADDRESS -DTOVREL_SITE_ADDRESS=tovrel.example
refused "a caption naming the placeholder" TOVREL_INITIAL_CAPTION -DTOVREL_SITE_ADDRESS=www.example.org \
    "-DTOVREL_INITIAL_CAPTION=A reader from tovrel.example"
# Numbers past what the program holds are refused before they overflow it.
refused "an interval past a timer's range" TOVREL_CHECK_INTERVAL_MIN -DTOVREL_SITE_ADDRESS=www.example.org \
    -DTOVREL_CHECK_INTERVAL_MIN=35792
refused "an interval that is no number" TOVREL_CHECK_INTERVAL_MIN -DTOVREL_SITE_ADDRESS=www.example.org \
    -DTOVREL_CHECK_INTERVAL_MIN=half
refused "a negative limit of entries" TOVREL_FEED_MAX_ENTRIES -DTOVREL_SITE_ADDRESS=www.example.org \
    -DTOVREL_FEED_MAX_ENTRIES=-1
configure "a site" -DTOVREL_SITE_ADDRESS=www.example.org || fail "a site: $(cat "$work/a site.log")"
grep -q 'kInitialCaption.*www.example.org' "$work/a site/app/BuildSettings.h" || fail "the caption does not name the site"
echo "PASS: a package build needs the publisher's site, and numbers in range"
