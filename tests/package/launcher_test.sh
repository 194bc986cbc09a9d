#!/bin/sh
# The menu entry's launcher ($1), run in a throwaway HOME. Beside a copy of
# it stands a stand-in for tovrel that records the folder it was started in
# and the watch list it found there.
set -eu
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $case_name: $*"
    exit 1
}

mkdir "$work/bin"
cp "$launcher" "$work/bin/quenlar-tovrel"
cat > "$work/bin/tovrel" <<'EOF'
#!/bin/sh
pwd > "$RECORD/folder"
cat list.xml > "$RECORD/list"
exit 7
EOF
chmod +x "$work/bin/quenlar-tovrel" "$work/bin/tovrel"

# new_home: a fresh HOME (with a space in its path) and a fresh record.
new_home() {
    case_name=$1
    home="$work/$1/home dir"
    record="$work/$1/record"
    mkdir -p "$home" "$record"
}

# launch [NAME=VALUE...]: runs the launcher as the menu does, in $HOME, with
# nothing of this shell's environment but what is given. Its status must be
# the program's.
launch() {
    status=0
    (cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin RECORD="$record" "$@" "$work/bin/quenlar-tovrel") ||
        status=$?
    [ "$status" -eq 7 ] || fail "the launcher ended with $status, the program with 7"
}

# expect_folder FOLDER CONTENT: the program ran in FOLDER, a private folder
# holding list.xml alone, and found CONTENT in it.
expect_folder() {
    [ "$(cat "$record/folder")" = "$1" ] || fail "the program ran in $(cat "$record/folder"), not $1"
    [ "$(stat -c %a "$1")" = 700 ] || fail "$1 has mode $(stat -c %a "$1")"
    [ "$(ls -A "$1")" = list.xml ] || fail "$1 holds: $(ls -A "$1")"
    [ "$(cat "$record/list")" = "$2" ] || fail "the program found: $(cat "$record/list")"
    [ "$(cat "$1/list.xml")" = "$2" ] || fail "list.xml holds: $(cat "$1/list.xml")"
}

mine='<list><qq><Name>小明</Name><num>10001</num></qq></list>'
older='<list><qq><Name>老王</Name><num>10002</num></qq></list>'

new_home "empty data folder"
launch
expect_folder "$home/.local/share/quenlar-tovrel" '<list/>'
[ ! -e "$home/list.xml" ] || fail "\$HOME/list.xml was made"

new_home "data folder with a list"
mkdir -p "$home/.local/share/quenlar-tovrel"
chmod 700 "$home/.local/share/quenlar-tovrel"
printf '%s\n' "$mine" > "$home/.local/share/quenlar-tovrel/list.xml"
printf '%s\n' "$older" > "$home/list.xml"
launch
expect_folder "$home/.local/share/quenlar-tovrel" "$mine"

new_home "only ~/list.xml"
printf '%s\n' "$older" > "$home/list.xml"
launch
expect_folder "$home/.local/share/quenlar-tovrel" "$older"
[ "$(cat "$home/list.xml")" = "$older" ] || fail "\$HOME/list.xml changed"

new_home "XDG_DATA_HOME set"
launch XDG_DATA_HOME="$home/data"
expect_folder "$home/data/quenlar-tovrel" '<list/>'
[ ! -e "$home/.local" ] || fail "\$HOME/.local was made"

new_home "XDG_DATA_HOME relative"
launch XDG_DATA_HOME=data
expect_folder "$home/.local/share/quenlar-tovrel" '<list/>'
[ ! -e "$home/data" ] || fail "the relative XDG_DATA_HOME was used"

echo "PASS: the launcher's cases"
