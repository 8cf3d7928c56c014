#!/usr/bin/env bash
# Installs the built program into a fresh prefix, lists what went where and
# checks it as a desktop would: the binary, the desktop entry (through
# desktop-file-validate), the software centres' description (appstreamcli,
# offline) and the emblem as an icon of each size, named as the entry says.
#   install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
id=example.quillography.Quillography
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
echo "installed into $prefix:"
(cd "$prefix" && find . -type f | sort)

fail() { echo "install_test: $*" >&2; exit 1; }

[ -x "$prefix/bin/quillography" ] || fail "no program in bin/"
entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx "Exec=quillography %f" "$entry" || fail "the entry does not start the installed program"
grep -qx "Icon=$id" "$entry" || fail "the entry names another icon"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo file"
appstreamcli validate --no-net "$metainfo" || fail "the metainfo file does not validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo names another entry"

# Each icon is a PNG of its folder's size (width and height in the header).
for side in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${side}x${side}/apps/$id.png"
  [ -f "$icon" ] || fail "no ${side} x ${side} icon"
  header=$(od -An -tx1 -j0 -N24 "$icon" | tr -d ' \n')
  [ "${header:0:16}" = "89504e470d0a1a0a" ] || fail "the ${side} icon is no PNG"
  [ $((16#${header:32:8})) -eq "$side" ] && [ $((16#${header:40:8})) -eq "$side" ] ||
    fail "the ${side} icon has another size"
done
echo "install_test: all in place"
