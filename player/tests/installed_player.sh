#!/bin/bash
# Installs the player component into a temporary prefix and plays a kyr stream with the installed
# program: it must run from there, with VeVU and libkyr loaded from its own library folder.
# The MIME type of .kyr files it installs is read back through the desktop's MIME database.
# Arguments: the build directory, the kyr tool and the MIME query program.
set -euo pipefail
build=$1
kyr_tool=$2
mime_type_of=$3

work=$(mktemp -d)
# The player saves its files as it ends: wait for it before its home goes.
trap 'kill "$player_pid" 2>/dev/null && { wait "$player_pid" 2>/dev/null || true; }; rm -rf "$work"' EXIT
player_pid=
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component player >/dev/null

for f in bin/player lib/kyr-player/libVeVU.so lib/kyr-player/libVeVUWidgets.so \
         lib/kyr-player/libkyr.so.2 share/applications/org.kyrplayer.Player.desktop \
         share/metainfo/org.kyrplayer.Player.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.kyrplayer.Player.svg \
         share/mime/packages/kyr.xml; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/org.kyrplayer.Player.desktop"
grep -q '^Exec=player %U$' "$prefix/share/applications/org.kyrplayer.Player.desktop"
grep -q '^MimeType=video/x-kyr;' "$prefix/share/applications/org.kyrplayer.Player.desktop"

ffmpeg -v error -f lavfi -i "color=c=blue:s=160x120:r=25:d=4" -pix_fmt yuv420p "$work/clip.y4m"
"$kyr_tool" encode -v 1.1 "$work/clip.y4m" "$work/clip.kyr" >/dev/null

# The MIME package as the desktop builds its database from it: a .kyr name, or the "kyr" label
# at the start of a file of any name, is video/x-kyr; other files are not.
mime=$work/mime-data
mkdir -p "$mime/mime/packages"
cp "$prefix/share/mime/packages/kyr.xml" "$mime/mime/packages/"
XDG_DATA_DIRS=$mime update-mime-database "$mime/mime"
cp "$work/clip.kyr" "$work/clip-without-extension"
printf 'not a stream' >"$work/other.kyr.txt"
types=$(XDG_DATA_HOME=$mime XDG_DATA_DIRS=$mime:/usr/share "$mime_type_of" name \
          "$work/clip.kyr" "$work/clip-without-extension" "$work/other.kyr.txt")
[ "$types" = $'video/x-kyr\nvideo/x-kyr\ntext/plain' ] || { echo "MIME types: $types"; exit 1; }
[ "$(XDG_DATA_HOME=$mime XDG_DATA_DIRS=$mime:/usr/share "$mime_type_of" content \
      "$work/clip-without-extension")" = video/x-kyr ] || { echo "no content match"; exit 1; }

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export QT_QPA_PLATFORM=offscreen
"$prefix/bin/player" -vo qt -ao null "$work/clip.kyr" >"$work/out.txt" 2>&1 &
player_pid=$!

# Playing: a decoded picture reached the window, with every library mapped from the prefix.
for _ in $(seq 200); do
  grep -q 'first frame shown' "$work/out.txt" && break
  sleep 0.1
done
grep -q 'first frame shown' "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
maps=$(cat "/proc/$player_pid/maps")
for lib in libVeVU.so libVeVUWidgets.so libkyr.so.2; do
  grep -q "$prefix/lib/kyr-player/$lib" <<<"$maps" || { echo "$lib not loaded from the prefix"; exit 1; }
done
echo "installed player plays from $prefix"
