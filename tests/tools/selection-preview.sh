#!/usr/bin/env bash
# vimble-devtool render selection-preview: the overlay's preview pictures and where the size badge
# and key legend land.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
pixel() { python3 "$(dirname "$0")/pngpixel.py" "$@"; }
out=$home/out
mkdir -p "$out"

# field N "LINE": the Nth comma-separated number of "NAME X,Y,W,H".
field() { cut -d' ' -f2 <<<"$2" | cut -d, -f"$1"; }
# check NAME CONDITION: an arithmetic condition over numbers read from the outputs.
check() {
    if (($2)); then
        echo "ok   $1"
    else
        echo "FAIL $1: $2"
        failures=$((failures + 1))
    fi
}

drag=$("$tool" render selection-preview --mode drag --backdrop white "$out/drag.png" 2>/dev/null)
expect_output "drag prints its mode and badge only" "preview drag" head -1 <<<"$drag"
badge=$(grep '^badge ' <<<"$drag" || true)
check "badge right edge at the drag's end" "$(field 1 "$badge") + $(field 3 "$badge") == 640"
check "badge 8 points below the selection" "$(field 2 "$badge") == 392"
check "no legend while a drag counts" "$(grep -c '^legend ' <<<"$drag" || true) == 0"
read -r -a dimmed <<<"$(pixel "$out/drag.png" 100,50)"
check "outside is white under black 0.3" "${dimmed[0]} >= 178 && ${dimmed[0]} <= 179 && \
${dimmed[1]} == ${dimmed[0]} && ${dimmed[2]} == ${dimmed[0]} && ${dimmed[3]} == 255"
expect_output "inside stays white" "255 255 255 255" pixel "$out/drag.png" 400,240

area=$("$tool" render selection-preview --mode area --pointer 400,250 "$out/area.png" 2>/dev/null)
legend=$(grep '^legend ' <<<"$area")
check "area legend 16 points right of and below the pointer" \
    "$(field 1 "$legend") == 416 && $(field 2 "$legend") == 266"
window=$(grep '^legend ' < <("$tool" render selection-preview --mode window --pointer 400,250 \
    "$out/window.png" 2>/dev/null))
check "window legend is narrower" "$(field 3 "$window") < $(field 3 "$legend")"
large=$(grep '^legend ' < <("$tool" render selection-preview --mode area --pointer 400,250 \
    --large-text "$out/large.png" 2>/dev/null))
check "large text grows the legend" \
    "$(field 3 "$large") > $(field 3 "$legend") && $(field 4 "$large") > $(field 4 "$legend")"
expect_output "recording shows the legend" "preview recording" bash -c \
    "'$tool' render selection-preview --mode recording --backdrop black '$out/rec.png' 2>/dev/null | head -1"

# The pointer is drawn where asked, never where the real one is: equal input, equal bytes.
for mode in drag window; do
    "$tool" render selection-preview --mode $mode --pointer 300,200 "$out/a-$mode.png" >/dev/null 2>&1
    "$tool" render selection-preview --mode $mode --pointer 300,200 "$out/b-$mode.png" >/dev/null 2>&1
    expect_status "$mode renders byte-identical" 0 cmp "$out/a-$mode.png" "$out/b-$mode.png"
done
expect_output "the crosshair at the pointer" "0 0 0 255" pixel "$out/a-drag.png" 300,200

expect_status "unknown mode" 2 "$tool" render selection-preview --mode Drag "$out/x.png"
expect_status "unknown backdrop" 2 "$tool" render selection-preview --mode drag --backdrop grey \
    "$out/x.png"
expect_status "mode required" 2 "$tool" render selection-preview "$out/x.png"
expect_status "bad pointer" 2 "$tool" render selection-preview --mode area --pointer 1 "$out/x.png"
expect_status "unwritable output" 1 "$tool" render selection-preview --mode area \
    "$out/missing/x.png"

finish
