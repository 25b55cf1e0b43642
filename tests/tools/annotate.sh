#!/usr/bin/env bash
# vimble-devtool annotate draws marks into an image and writes a valid capture.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

work=$home/annotate
mkdir -p "$work"
# A 64 × 48 grey image in the plain binary PPM format.
{ printf 'P6\n64 48\n255\n'; head -c $((64 * 48 * 3)) /dev/zero | tr '\0' '\200'; } >"$work/in.ppm"
cat >"$work/marks.json" <<'JSON'
[{"tool": "rectangle", "color": "blue", "start": [4, 4], "end": [40, 30]},
 {"tool": "number", "color": "pink", "start": [30, 24], "number": 7},
 {"tool": "text", "color": "black", "start": [2, 2], "text": "Hi"},
 {"tool": "redact", "start": [0, 0], "end": [10, 10]}]
JSON
expect_output "annotate at scale 2" "" "$tool" annotate --marks "$work/marks.json" --scale 2 \
    "$work/in.ppm" "$work/out.png"
expect_output "output is a valid png" "ok" "$tool" image validate "$work/out.png"
echo '[{"tool": "circle", "start": [1, 1]}]' >"$work/bad.json"
expect_status "unknown tool" 2 "$tool" annotate --marks "$work/bad.json" "$work/in.ppm" "$work/x.png"
expect_status "missing input" 1 "$tool" annotate --marks "$work/marks.json" "$work/none.ppm" \
    "$work/x.png"
finish
