#!/usr/bin/env bash
# vimble-devtool store: captures written into a folder under free names, edits, imports, sweeps.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

dir="$home/files"
caps="$dir/caps"
mkdir -p "$dir"
printf 'P6\n40 20\n255\n' > "$dir/src.ppm"
head -c 2400 /dev/zero | tr '\0' '\200' >> "$dir/src.ppm"

expect_output "first png" "Shot 00041.png next 42" \
    "$tool" store save --folder "$caps" --format png --prefix Shot --start 41 "$dir/src.ppm"
expect_output "webp skips the taken base" "Shot 00042.webp next 43" \
    "$tool" store save --folder "$caps" --format webp --prefix Shot --start 41 "$dir/src.ppm"
touch "$caps/.Shot 00043.reservation"
expect_output "a marker holds its name" "Shot 00044.jpg next 45" \
    "$tool" store save --folder "$caps" --format jpeg --prefix Shot --start 41 "$dir/src.ppm"
expect_output "validate the saved file" "ok" "$tool" image validate "$caps/Shot 00044.jpg"
first=$("$tool" store save --folder "$caps" --format png --timestamp "$dir/src.ppm")
[[ $first == Screenshot\ *.png\ next\ none ]] && echo "ok   timestamp name" || { echo "FAIL timestamp name: $first"; failures=$((failures + 1)); }

expect_output "replace" "revision 1" "$tool" store replace "$caps/Shot 00041.png" "$dir/src.ppm"
expect_output "replaced file is valid" "ok" "$tool" image validate "$caps/Shot 00041.png"
expect_output "replace a movie name" "store: FILE must end in .png, .jpg or .webp" \
    "$tool" store replace "$caps/a.mp4" "$dir/src.ppm"

ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -pix_fmt yuv420p "$dir/take.mp4"
expect_output "import" "Take 00001.mp4" \
    "$tool" store import --folder "$caps" --prefix Take --start 1 "$dir/take.mp4"
cmp -s "$dir/take.mp4" "$caps/Take 00001.mp4" && echo "ok   import copies the bytes" || { echo "FAIL import copies the bytes"; failures=$((failures + 1)); }
ffmpeg -v error -y -f lavfi -i sine=duration=1 -c:a aac "$dir/sound.mp4"
expect_output "import without video" "contentTypeMismatch" \
    "$tool" store import --folder "$caps" --prefix Take --start 1 "$dir/sound.mp4"

printf 'Vimble name reservation v1\n' > "$caps/.old.reservation"
touch -d '2 hours ago' "$caps/.old.reservation"
printf 'Vimble name reservation v1\n' > "$caps/.new.reservation"
tmp=".capture-0F7E3C52-1B7A-4C8E-9F00-2D1B5E6A7C8D.png"
echo half > "$caps/$tmp"
touch -d '2 days ago' "$caps/$tmp"
expect_output "sweep" "$(printf '%s\n' ".old.reservation" "$tmp" | sort)" \
    bash -c "\"$tool\" store sweep --folder \"$caps\" | sort"
expect_output "second sweep" "" "$tool" store sweep --folder "$caps"

echo x > "$dir/plain"
expect_status "folder is a file" 1 \
    "$tool" store save --folder "$dir/plain" --format png --timestamp "$dir/src.ppm"
expect_status "naming missing" 2 "$tool" store save --folder "$caps" --format png "$dir/src.ppm"
finish
