#!/bin/sh
# Installs libkyr from a build tree into a temporary prefix and builds a small C consumer against
# it, once through pkg-config and once through find_package(kyr); each consumer must run.
# Usage: check_install.sh BUILD_DIR CONSUMER_DIR C_COMPILER [C_FLAGS]
set -eu
build_dir=$1
consumer_dir=$2
cc=$3
cflags=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" --component kyr >/dev/null

test -f "$prefix/include/kyr/kyr.h"
test -f "$prefix/include/kyr/kyr_frame_header.h"
test -x "$prefix/bin/kyr"
"$prefix/bin/kyr" --help >/dev/null
test -x "$prefix/bin/kyr-thumbnailer"
thumbnailer_entry=$prefix/share/thumbnailers/kyr.thumbnailer
grep -qx '\[Thumbnailer Entry\]' "$thumbnailer_entry"
grep -qx 'Exec=kyr-thumbnailer -s %s %i %o' "$thumbnailer_entry"
grep -qx 'MimeType=video/x-kyr;' "$thumbnailer_entry"
library=$(find "$prefix" -name 'libkyr.so.2.1.0')
test -n "$library"
objdump -p "$library" | grep -q 'SONAME *libkyr\.so\.2$'
test -L "$(dirname "$library")/libkyr.so"

# The installed thumbnailer, run as a file manager runs it, on a stream of the installed tool.
head -c 1536 /dev/urandom >"$work/picture.yuv"
"$prefix/bin/kyr" encode --quiet -s 32x32 -f 420 "$work/picture.yuv" "$work/picture.kyr"
"$prefix/bin/kyr-thumbnailer" -s 16 "$work/picture.kyr" "$work/thumbnail.png"
test "$(head -c 8 "$work/thumbnail.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a

# The installed tree may move: both package files locate themselves.
mv "$prefix" "$work/moved"
prefix=$work/moved

pc_dir=$(dirname "$(find "$prefix" -name libkyr.pc)")
export PKG_CONFIG_PATH="$pc_dir"
test "$(pkg-config --modversion libkyr)" = 2.1.0
libdir=$(pkg-config --variable=libdir libkyr)
# shellcheck disable=SC2046,SC2086
"$cc" $cflags -o "$work/consumer_pc" "$consumer_dir/consumer.c" \
    $(pkg-config --cflags --libs libkyr) -Wl,-rpath,"$libdir"
"$work/consumer_pc"

cmake -S "$consumer_dir" -B "$work/cmake_build" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake_build" >/dev/null
"$work/cmake_build/consumer"
