#!/usr/bin/env bash
# vimble-devtool image: encodes with our writers and validates stored captures.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

dir="$home/files"
mkdir -p "$dir"
# A 40 x 20 grey source in a format only Qt reads.
printf 'P6\n40 20\n255\n' > "$dir/src.ppm"
head -c 2400 /dev/zero | tr '\0' '\200' >> "$dir/src.ppm"

for format in png jpeg webp; do
    ext=$format
    [[ $format == jpeg ]] && ext=jpg
    expect_status "encode $format" 0 "$tool" image encode --format "$format" "$dir/src.ppm" "$dir/a.$ext"
    expect_output "validate $format" "ok" "$tool" image validate "$dir/a.$ext"
done

expect_status "encode jpeg as .jpeg" 0 "$tool" image encode --format jpeg "$dir/src.ppm" "$dir/b.jpeg"
expect_output "validate .jpeg" "ok" "$tool" image validate "$dir/b.jpeg"
cp "$dir/a.png" "$dir/upper.PNG"
expect_output "validate upper-case extension" "ok" "$tool" image validate "$dir/upper.PNG"

head -c -1 "$dir/a.png" > "$dir/cut.png"
expect_output "truncated png" "contentTypeMismatch" "$tool" image validate "$dir/cut.png"
cp "$dir/a.png" "$dir/named.jpg"
expect_output "png named jpg" "contentTypeMismatch" "$tool" image validate "$dir/named.jpg"
: > "$dir/empty.webp"
expect_output "empty file" "emptyFile" "$tool" image validate "$dir/empty.webp"
expect_output "missing file" "missingFile" "$tool" image validate "$dir/none.png"
ln -s "$dir/a.png" "$dir/link.png"
expect_output "symbolic link" "notRegularFile" "$tool" image validate "$dir/link.png"
expect_status "invalid capture exits 1" 1 "$tool" image validate "$dir/cut.png"

expect_status "thumbnail" 0 "$tool" image thumbnail --max 10 "$dir/a.webp" "$dir/t.png"
expect_output "thumbnail is a capture" "ok" "$tool" image validate "$dir/t.png"
expect_output "thumbnail size zero" "invalidDimensions" "$tool" image thumbnail --max 0 "$dir/a.png" "$dir/t2.png"
expect_status "unknown format" 2 "$tool" image encode --format gif "$dir/src.ppm" "$dir/a.gif"
finish
