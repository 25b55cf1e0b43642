#!/usr/bin/env bash
# vimble-devtool assemble joins segments and prints the duration or the error case; probe shows
# where each segment starts in the join.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

dir="$home/segments"
mkdir -p "$dir"
for seconds in 2 3 4; do
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=160x120:rate=25:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -map 0 -map 1 \
        -c:v libx264 -preset veryfast -bf 3 -pix_fmt yuv420p -c:a aac -b:a 48k "$dir/s$seconds.mp4"
done
ffmpeg -v error -nostdin -y -f lavfi -i "sine=duration=1" -c:a aac "$dir/audio-only.mp4"

expect_output "joined duration" "9.000" "$tool" assemble "$dir/out.mp4" "$dir/s2.mp4" "$dir/s3.mp4" "$dir/s4.mp4"
expect_output "decodes cleanly" "" ffmpeg -v error -nostdin -i "$dir/out.mp4" -f null -
expect_output "existing output" "$(printf '%s\n' mediaError 'assemble: File exists')" "$tool" assemble "$dir/out.mp4" "$dir/s2.mp4"
expect_output "no segments" "noFrames" "$tool" assemble "$dir/none.mp4"
expect_output "no video" "noFrames" "$tool" assemble "$dir/none.mp4" "$dir/s2.mp4" "$dir/audio-only.mp4"
expect_status "failure status" 1 "$tool" assemble "$dir/none.mp4"
expect_output "segment starts" "$(printf '%s\n' '  starts 0.000' '  starts 2.000' '  starts 5.000')" \
    bash -c '"$1" probe "$2" "$3" "$4" | grep starts' _ "$tool" "$dir/s2.mp4" "$dir/s3.mp4" "$dir/s4.mp4"
expect_output "probe of the movie" "$(printf '%s\n' "$dir/out.mp4" '  duration 9.000' \
    '  stream 0 video h264 160x120, 225 packets joined' '  span 0.000 9.000' '  starts 0.000')" \
    bash -c '"$1" probe "$2" | grep -v "stream 1 audio aac 48000 Hz 1 ch"' _ "$tool" "$dir/out.mp4"
finish
