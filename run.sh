#!/usr/bin/env bash
# Builds the project and starts the player with the given file, or with a generated demo clip.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

player=build/player/player

file=${1:-}
if [ -z "$file" ]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/kyr-player
  file=$cache/demo.mkv
  if [ ! -s "$file" ]; then
    mkdir -p "$cache"
    echo "run.sh: generating a demo clip in $file"
    ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 \
      -f lavfi -i sine=frequency=440:duration=20 \
      -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$file.tmp.mkv"
    mv "$file.tmp.mkv" "$file"
  fi
fi
exec "$player" "$file"
