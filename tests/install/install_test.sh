#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there: the layout, the
# desktop files (validated by the desktop's own tools), the MIME type's content match, and both
# installed programs running from the prefix and from a copy of it moved elsewhere.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/korvelpad bin/korvelpad-cli \
    share/korvelpad/Tips.txt share/korvelpad/ding.wav share/korvelpad/Languages/German.lng \
    share/korvelpad/Help/index.html share/korvelpad/Help/style.css \
    share/applications/korvelpad.desktop share/metainfo/org.example.korvelpad.metainfo.xml \
    share/mime/packages/korvelpad.xml share/icons/hicolor/scalable/apps/korvelpad.svg \
    share/man/man1/korvelpad-cli.1.gz share/man/man1/korvelpad.1.gz \
    share/bash-completion/completions/korvelpad-cli share/doc/korvelpad/copyright; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/korvelpad.png"
    [ -f "$png" ] || fail "missing ${size}x${size} icon"
    # The PNG header holds the width and height at bytes 16..23, big-endian.
    read -r -a b < <(od -An -tu1 -j16 -N8 "$png")
    [ $(( (b[2] << 8) + b[3] )) -eq "$size" ] && [ $(( (b[6] << 8) + b[7] )) -eq "$size" ] \
        || fail "$png is not ${size}x${size}"
done
# The data files are the program's own, not stale copies.
cmp -s "$prefix/share/korvelpad/Tips.txt" "$(dirname "$0")/../../data/Tips.txt" || fail "Tips.txt differs from the source"
diff -r "$prefix/share/korvelpad/Help" "$(dirname "$0")/../../data/Help" >/dev/null || fail "the manual differs from the source"

desktop-file-validate "$prefix/share/applications/korvelpad.desktop" || fail "desktop entry"
grep -qx 'Exec=korvelpad %f' "$prefix/share/applications/korvelpad.desktop" || fail "Exec does not pass the file"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.korvelpad.metainfo.xml" >/dev/null \
    || fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/org.example.korvelpad.metainfo.xml")"
grep -q '<release version="[0-9]' "$prefix/share/metainfo/org.example.korvelpad.metainfo.xml" || fail "no release version"
man --warnings -l "$prefix/share/man/man1/korvelpad-cli.1.gz" 2>&1 >/dev/null | grep . && fail "man page warnings"
for cmd in create tree agenda due export-note import-note report birthdays search import-favorites export-favorites import-ics export-ics import-vcard export-vcard backup restore import-csv import-treepad import-keynote compact; do
    zcat "$prefix/share/man/man1/korvelpad-cli.1.gz" | grep -q "^\\\\fB$cmd[ \\\\]" || fail "man page lacks $cmd"
done
bash -n "$prefix/share/bash-completion/completions/korvelpad-cli" || fail "completion script"

# Our databases by content; an Access file with the same extension is not claimed.
update-mime-database "$prefix/share/mime" >/dev/null
printf 'SQLite format 3\000' > "$work/ours.mdb"
head -c 100 /dev/zero >> "$work/ours.mdb"
printf '\000\001\000\000Standard Jet DB\000' > "$work/access.mdb"
head -c 100 /dev/zero >> "$work/access.mdb"
printf 'plain words\n' > "$work/words.mdb"
type_of() { XDG_DATA_DIRS="$prefix/share:/usr/share" gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
[ "$(type_of "$work/ours.mdb")" = application/x-korvelpad-database ] || fail "SQLite .mdb is $(type_of "$work/ours.mdb")"
for other in access.mdb words.mdb; do
    [ "$(type_of "$work/$other")" != application/x-korvelpad-database ] || fail "$other is claimed"
done

run_programs() {
    local root=$1 version
    version=$("$root/bin/korvelpad-cli" --version) || fail "korvelpad-cli --version in $root"
    [[ $version == "korvelpad-cli "[0-9]* ]] || fail "korvelpad-cli --version printed '$version'"
    version=$(QT_QPA_PLATFORM=offscreen "$root/bin/korvelpad" --version) || fail "korvelpad --version in $root"
    [[ $version == "korvelpad "[0-9]* ]] || fail "korvelpad --version printed '$version'"
    QT_QPA_PLATFORM=offscreen "$root/bin/korvelpad" --help | grep -q DATABASE || fail "korvelpad --help"
    local home="$work/home-$(basename "$root")"
    mkdir -p "$home"
    XDG_DATA_HOME="$home" XDG_CONFIG_HOME="$home" "$root/bin/korvelpad-cli" create "$home/t.mdb" >/dev/null \
        || fail "korvelpad-cli create in $root"
    [ "$(XDG_DATA_HOME="$home" XDG_CONFIG_HOME="$home" "$root/bin/korvelpad-cli" tree --db "$home/t.mdb")" \
        = $'t [root]\nRecycle Bin [bin]' ] || fail "korvelpad-cli tree in $root"
    local status=0
    QT_QPA_PLATFORM=offscreen "$root/bin/korvelpad" --no-such-option 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "korvelpad with a wrong option exited $status"
    grep -q '^korvelpad: ' "$work/err" || fail "korvelpad's error lacks its name"
}
run_programs "$prefix"
# The whole tree moved elsewhere still runs: nothing points back at the prefix.
mv "$prefix" "$work/moved"
run_programs "$work/moved"
echo "install layout ok"
