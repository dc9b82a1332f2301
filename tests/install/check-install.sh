#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what desktops read:
# the program, a desktop entry that validates and opens folders, the icon and
# AppStream metainfo that validates.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
id=io.github.hexapane.Hexapane
desktop=$prefix/share/applications/$id.desktop
for f in "$prefix/bin/hexapane" "$desktop" "$prefix/share/metainfo/$id.metainfo.xml" \
         "$prefix/share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -e "$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ -x "$prefix/bin/hexapane" ] || { echo "not executable: $prefix/bin/hexapane"; exit 1; }
desktop-file-validate "$desktop"
grep -qx 'MimeType=inode/directory;' "$desktop" || { echo "not a handler of folders"; exit 1; }
grep -qx 'Exec=hexapane %U' "$desktop" || { echo "Exec does not take folders"; exit 1; }
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null
echo "install: ok"
