#!/usr/bin/env bash
# vimble-devtool render lays kit pieces out offscreen and writes PNGs.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
pixel() { python3 "$(dirname "$0")/pngpixel.py" "$@"; }
out=$home/out
mkdir -p "$out"

# near R G B "ACTUAL": each component within 2 of the expected one, fully opaque.
near() {
    local name=$1 r=$2 g=$3 b=$4 actual
    read -r -a actual <<<"$5"
    if ((${#actual[@]} == 4 && actual[3] == 255)) &&
        (((actual[0] - r) ** 2 <= 4 && (actual[1] - g) ** 2 <= 4 && (actual[2] - b) ** 2 <= 4)); then
        echo "ok   $name"
    else
        echo "FAIL $name: ${actual[*]}, expected $r $g $b 255"
        failures=$((failures + 1))
    fi
}

expect_output "background size" "background 368x400" \
    "$tool" render background --scheme dark --set brand=ff0000 "$out/dark.png"
near "dark top left" 67 16 16 "$(pixel "$out/dark.png" 0,0)"
near "dark bottom right" 20 20 20 "$(pixel "$out/dark.png" -1,-1)"
"$tool" render background --scheme light --set brand=ff0000 "$out/light.png" >/dev/null 2>&1
near "light top left" 255 230 230 "$(pixel "$out/light.png" 0,0)"
near "light bottom right" 255 255 255 "$(pixel "$out/light.png" -1,-1)"
"$tool" render background --scale 2 --set size=10x20 "$out/scaled.png" >/dev/null 2>&1
expect_output "scale doubles pixels" "255 255 255 255" pixel "$out/scaled.png" 19,39

expect_output "keycaps through the Linux labels" "$(printf '%s\n' 'keycaps 118x20' \
    'cap0 0,0,41,20' 'cap1 45,0,49,20' 'cap2 98,0,20,20' 'label Ctrl Shift 4')" \
    "$tool" render keycaps --set shortcut=21:0x300 "$out/caps.png"
expect_output "empty keycaps" "$(printf '%s\n' 'keycaps 1x1' 'label ')" \
    "$tool" render keycaps --set keys= "$out/none.png"
expect_output "transparent where nothing is drawn" "0 0 0 0" pixel "$out/none.png" 0,0

expect_output "focus ring around a 100 by 30 control" \
    "$(printf '%s\n' 'focus-ring 116x46' 'control 8,8,100,30' 'ring 4,4,108,38')" \
    "$tool" render focus-ring "$out/ring.png"
expect_output "focus ring off" "$(printf '%s\n' 'focus-ring 116x46' 'control 8,8,100,30')" \
    "$tool" render focus-ring --set on=false "$out/ring-off.png"
expect_output "notice without trailing reads as one element" "label <b>Literal</b>" \
    bash -c "'$tool' render inline-notice --set 'text=<b>Literal</b>' '$out/n.png' 2>/dev/null | tail -1"
expect_output "unknown symbol draws nothing at its size and is logged" \
    "$(printf '%s\n' 'app.orlin.vimble.ui: Unknown symbol "no.such.symbol"' 'symbol 20x20')" \
    "$tool" render symbol --set name=no.such.symbol "$out/none-symbol.png"
expect_output "empty symbol is transparent" "0 0 0 0" pixel "$out/none-symbol.png" 10,10
expect_output "long row title keeps the trailing piece" "trailing 300,6,36,20" \
    bash -c "'$tool' render setting-row --set title=$(printf 'x%.0s' {1..300}) '$out/r.png' 2>/dev/null | tail -1"
expect_output "shortcut editor at 320 wide" "$(printf '%s\n' 'shortcut-editor 320x232' \
    'header 16,16,288,38' 'recorder 16,70,288,40' 'choices 16,126,288,52' 'cancel 16,194,288,22')" \
    "$tool" render shortcut-editor --set action=area "$out/editor-light.png"
"$tool" render shortcut-editor --scheme dark "$out/editor-dark.png" >/dev/null 2>&1
near "editor surface light" 250 250 250 "$(pixel "$out/editor-light.png" 2,2)"
near "editor surface dark" 36 36 38 "$(pixel "$out/editor-dark.png" 2,2)"
near "recorder outlined in the brand accent" 104 64 232 "$(pixel "$out/editor-light.png" 16,90)"
near "recorder outlined in the dark accent" 132 96 245 "$(pixel "$out/editor-dark.png" 16,90)"
expect_status "editor of an unknown action" 2 "$tool" render shortcut-editor --set action=photo "$out/x.png"
expect_output "panel row parts" "$(printf '%s\n' 'panel-row 336x36' 'action 0,0,190,36' \
    'icon 11,11,14,14' 'text 40,11,142,14' 'shortcut 202,0,134,36')" \
    "$tool" render panel-row --set hovered=true "$out/row.png"
expect_output "keys without an editor read as their placeholder" "label None" \
    bash -c "'$tool' render shortcut-keys --set editor=false --set placeholder=None '$out/k.png' 2>/dev/null | tail -1"
expect_output "panel parts" "$(printf '%s\n' 'panel 368x433' 'header 16,16,336,44' \
    'switch 308,16,44,44' 'content 16,76,336,116' 'update 16,208,336,104' 'footer 16,328,336,89')" \
    "$tool" render panel "$out/panel.png"
expect_status "unknown piece" 2 "$tool" render teapot "$out/x.png"
expect_status "unknown setting" 2 "$tool" render keycaps --set colour=red "$out/x.png"
expect_status "bad setting value" 2 "$tool" render background --set size=big "$out/x.png"
expect_status "bad scheme" 2 "$tool" render roles --scheme sepia "$out/x.png"
expect_status "unwritable output" 1 "$tool" render roles "$out/missing/x.png"

"$tool" render gallery "$out/g1" >"$out/g1.txt" 2>/dev/null
"$tool" render gallery "$out/g2" >/dev/null 2>&1
expect_output "gallery lists each file" "$out/g1/background-light.png" head -1 "$out/g1.txt"
expect_output "gallery writes both schemes" "$(wc -l <"$out/g1.txt")" \
    bash -c "ls '$out/g1' | wc -l"
expect_status "gallery is byte for byte repeatable" 0 diff -r "$out/g1" "$out/g2"
finish
