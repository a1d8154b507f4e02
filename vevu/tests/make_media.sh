#!/bin/sh
# Generates the small media clips the VeVU tests play, once per build directory.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
[ -f complete ] && exit 0
ff="ffmpeg -hide_banner -loglevel error -y"
video="color=c=red:s=160x120:r=25:d=1"

# 3 s, one colour per second (red, lime, blue), a key frame every second; stereo tone with
# 440 Hz on the left and 880 Hz on the right.
$ff -f lavfi -i "color=c=red:s=160x120:r=25:d=1" -f lavfi -i "color=c=lime:s=160x120:r=25:d=1" \
    -f lavfi -i "color=c=blue:s=160x120:r=25:d=1" \
    -f lavfi -i "sine=frequency=440:duration=3:sample_rate=48000" \
    -f lavfi -i "sine=frequency=880:duration=3:sample_rate=48000" \
    -filter_complex "[0:v][1:v][2:v]concat=n=3:v=1:a=0,format=yuv420p[v];[3:a][4:a]join=inputs=2:channel_layout=stereo[a]" \
    -map "[v]" -map "[a]" -c:v libx264 -preset ultrafast -g 25 -keyint_min 25 -sc_threshold 0 -bf 0 \
    -c:a aac -b:a 64k colours.mp4

# 1 s with two audio tracks.
$ff -f lavfi -i "$video" -f lavfi -i "sine=frequency=440:duration=1:sample_rate=44100" \
    -f lavfi -i "sine=frequency=880:duration=1:sample_rate=22050" \
    -map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -c:a aac -b:a 32k twoaudio.mkv

# 2 s with a subtitle file beside it, and a second subtitle file under another name.
$ff -f lavfi -i "color=c=gray:s=160x120:r=25:d=2" -c:v libx264 -preset ultrafast subs.mkv
printf '1\n00:00:00,000 --> 00:00:05,000\nHello beside\n' > subs.srt
printf '1\n00:00:00,000 --> 00:00:05,000\nExplicit line\n' > other.srt

# An external audio track and a file that is no media at all.
$ff -f lavfi -i "sine=frequency=660:duration=2:sample_rate=44100" -c:a pcm_s16le tone.wav
head -c 20000 /dev/urandom > garbage.mp4

touch complete
