#!/usr/bin/env bash
# Every tool's mark in the real editor lies where the pointer drew it, on the screen and in the
# saved file; the caret of a text being typed stands on the line of its glyphs; the colour
# swatches keep their place for every tool. Arguments: the binary, the mark-facts helper, the
# colour scheme ("light" or "dark"), the interface scale factor (1 or 2) and the capture ("fits"
# the window at its natural size, or "larger" than the window, so the editor scales it down).
set -euo pipefail
[[ -n "${VIMBLE_TRACE:-}" ]] && set -x
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"
facts=$2 scheme=$3 scale=$4 capture_kind=$5
devtool=$(dirname "$vimble")/../../tools/vimble-devtool
pixel() { python3 "$(dirname "$0")/../tools/pngpixel.py" "$@"; }

if ! private_home_possible; then
    echo "skip annotate marks: no mount namespace for a private home"
    exit 0
fi

geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}
display=$("$devtool" x11 screens | head -n1 | cut -d' ' -f1)
grab() {
    local folder
    folder=$(mktemp -d "$home/grab-XXXXXX")
    "$devtool" capture area --display "$display" --rect "$1,$2,$3,$4" --folder "$folder" \
        --prefix G --start 1 >/dev/null
    echo "$folder/G 00001.png"
}

# The root is a checker of two blues in squares of 7 pixels: a redaction's blocks (14 pixels a
# point) each hold whole squares, so it shows as one flat colour, unlike anything else.
light_blue=60,120,180 deep_blue=30,80,140
python3 - "$home/checker.xbm" <<'EOF'
import sys
rows = []
for y in range(14):
    bits = sum(1 << x for x in range(14) if (x // 7 + y // 7) % 2 == 0)
    rows += [bits & 255, bits >> 8]
with open(sys.argv[1], "w") as f:
    f.write("#define checker_width 14\n#define checker_height 14\n")
    f.write("static unsigned char checker_bits[] = {\n%s};\n" % ", ".join("0x%02x" % b for b in rows))
EOF
xsetroot -bitmap "$home/checker.xbm" -fg '#3c78b4' -bg '#1e508c'

shots=$HOME/Pictures/Screenshots
mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"imageFormat":{"string":"png"}}\n' \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"
export QT_SCALE_FACTOR=$scale
if [[ $scheme == dark ]]; then
    # The desktop asks for dark: through the toolkit's own desktop settings and through the
    # desktop's interface settings.
    export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true
    cat >"$XDG_CONFIG_HOME/kdeglobals" <<'EOF'
[General]
ColorScheme=Dark

[Colors:Window]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=239,240,241

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=255,255,255

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
EOF
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    printf "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n" \
        >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    export GSETTINGS_BACKEND=keyfile
fi
start_in_private_home "$home/app.err" --live-e2e
expect_status "app starts" 0 wait_until 60 grep -q started "$home/app.err"

overlay_shown() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        geometry "$id"
        ((WIDTH == 1920 && HEIGHT == 1080)) && return 0
    done
    return 1
}
pictures() { find "$shots" -name '*.png' ! -name '.*' 2>/dev/null; }
one_picture() { [[ $(pictures | wc -l) == 1 ]]; }

# The area starts on a corner of the checker's squares at any pixel scale; "fits" stays inside
# the smallest editor at scale 1, "larger" needs shrinking in a window of 85% of the screen.
if [[ $capture_kind == fits ]]; then
    area=(280 196 1120 546)
else
    area=(28 28 1624 1008)
fi
xdotool key ctrl+shift+4
expect_status "Ctrl+Shift+4 shows the area overlay" 0 wait_until 30 overlay_shown
xdotool mousemove "${area[0]}" "${area[1]}" mousedown 1 \
    mousemove $((area[0] + 10)) $((area[1] + 10)) mousemove "${area[2]}" "${area[3]}" mouseup 1
expect_status "the area is written" 0 wait_until 30 one_picture
capture=$(pictures | head -1)
capture_name=$(basename "$capture")
read -r image_w image_h < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$capture")

# Annotate on the shelf card (its buttons at the top right of the card's picture box, in
# points).
shelf_shown() { xdotool search --onlyvisible --name '^Vimble Shelf$'; }
expect_status "the shelf shows the capture" 0 wait_until 30 shelf_shown
shelf_settled() {
    geometry "$(shelf_shown | head -1)"
    local before="$X $Y $WIDTH $HEIGHT"
    sleep 0.3
    geometry "$(shelf_shown | head -1)"
    [[ "$X $Y $WIDTH $HEIGHT" == "$before" ]]
}
expect_status "the shelf keeps its place" 0 wait_until 30 shelf_settled
box_x=$((X + 12 * scale)) box_y=$((Y + 12 * scale))
annotate_x=$((box_x + 96 * scale)) annotate_y=$((box_y + 16 * scale))
brand_purple() {
    local points=() i
    for ((i = 0; i < 24 * scale; i++)); do points+=("$i,0"); done
    pixel "$(grab $((annotate_x - 12 * scale)) "$annotate_y" $((24 * scale)) 1)" "${points[@]}" |
        awk '$3 > 180 && $1 > 70 && $1 < 140 && $2 < 110 { found = 1 } END { exit !found }'
}
hover_card() {
    xdotool mousemove --sync $((box_x + 84 * scale)) $((box_y + 60 * scale))
    wait_until 30 brand_purple
}
# The purple is sampled where it lies at scale 1; at scale 2 the editor opening is the proof that
# the buttons showed.
if ((scale == 1)); then
    expect_status "the card's buttons show under the pointer" 0 hover_card
else
    xdotool mousemove --sync $((box_x + 84 * scale)) $((box_y + 60 * scale))
    sleep 1
fi
editor_window() { xdotool search --onlyvisible --name "^${capture_name//./[.]}\$"; }
editor_active() { [[ "$(xdotool getactivewindow)" == "$(editor_window | head -1)" ]]; }
xdotool mousemove --sync "$annotate_x" "$annotate_y" click 1
expect_status "Annotate opens the editor" 0 wait_until 30 editor_window
expect_status "the editor has the keyboard" 0 wait_until 30 editor_active
# Where the picture shows: the checker's colours inside the window, once it has settled.
window_frame() {
    geometry "$(editor_window | head -1)"
    local seen
    seen=$("$facts" frame "$(grab 0 0 1920 1080)" "$X" "$Y" "$WIDTH" "$HEIGHT" "$light_blue" \
        "$deep_blue")
    read -r fx fy fw fh <<<"$seen"
    ((fw > 100 && fh > 100)) && [[ "$seen" == "${last_frame:-}" ]]
    local settled=$?
    last_frame=$seen
    return $settled
}
expect_status "the picture shows in the window" 0 wait_until 30 window_frame
window_frame || true
echo "capture ${image_w}x${image_h}, shown at $fx,$fy ${fw}x${fh} in a ${WIDTH}x${HEIGHT} window"
if [[ $capture_kind == fits ]]; then
    expect_output "shown at one device pixel per image pixel" "$image_w $image_h" echo "$fw $fh"
else
    expect_status "shown smaller than the capture" 0 test "$fw" -lt "$image_w"
fi

# The scheme asked for: the tool bar's background.
toolbar_shade() {
    local r g b
    read -r r g b _ < <(pixel "$(grab $((X + 2)) $((Y + 2)) 1 1)" 0,0)
    if ((r + g + b < 300)); then echo dark; else echo light; fi
}
expect_output "the tool bar is $scheme" "$scheme" toolbar_shade

# The swatches hold their place for every tool: the yellow one's centre in a grab of the tool bar
# after each tool's key.
toolbar_h=$((fy - Y - 4 * scale))
swatch_boxes() { "$facts" swatches "$(grab $((X < 0 ? 0 : X)) "$Y" "$WIDTH" "$toolbar_h")"; }
steady_swatches() {
    local a b
    a=$(swatch_boxes)
    sleep 0.1
    b=$(swatch_boxes)
    [[ "$a" == "$b" ]] && echo "$a"
}
# The first steady reading is the reference: no second pair of grabs to read it again.
first_steady() { first_swatches=$(steady_swatches); }
xdotool key b
wait_until 10 first_steady
for key in a l b o n t h r; do
    xdotool key "$key"
    sleep 0.2
    expect_output "the swatches keep their place with the tool of '$key'" "$first_swatches" \
        steady_swatches
done

# One mark per cell of a 4 × 2 grid over the image; points in image pixels, the pointer on whole
# screen pixels, and what it meant in image pixels.
cell_w=$((image_w / 4)) cell_h=$((image_h / 2))
screen_x() { echo $((fx + (2 * $1 * fw + image_w) / (2 * image_w))); }
screen_y() { echo $((fy + (2 * $1 * fh + image_h) / (2 * image_h))); }
meant() { awk -v v="$1" -v o="$2" -v n="$3" -v w="$4" 'BEGIN { printf "%.2f", (v - o) * n / w }'; }
meant_x() { meant "$1" "$fx" "$image_w" "$fw"; }
meant_y() { meant "$1" "$fy" "$image_h" "$fh"; }
lines=()
cell=0
draw() { # KEY TOOL PX PY QX QY (fractions of the cell, as percentages)
    local cx=$(((cell % 4) * cell_w)) cy=$(((cell / 4) * cell_h))
    local px py qx qy
    px=$(screen_x $((cx + cell_w * $3 / 100))) py=$(screen_y $((cy + cell_h * $4 / 100)))
    qx=$(screen_x $((cx + cell_w * $5 / 100))) qy=$(screen_y $((cy + cell_h * $6 / 100)))
    xdotool key "$1"
    # Away first: a move onto the pointer's own place never ends with --sync.
    xdotool mousemove --sync $((px + 3)) $((py + 3))
    xdotool mousemove --sync "$px" "$py" mousedown 1 mousemove $(((px + qx) / 2)) $(((py + qy) / 2)) \
        mousemove "$qx" "$qy"
    sleep 0.1
    xdotool mouseup 1
    lines+=("$2 $cx $cy $cell_w $cell_h $(meant_x "$px") $(meant_y "$py") $(meant_x "$qx") $(meant_y "$qy")")
    cell=$((cell + 1))
}
draw a arrow 20 75 80 25
draw l line 20 25 80 75
draw b rectangle 20 25 80 75
draw o ellipse 20 25 80 75
draw n number 50 50 50 50
draw h highlight 20 25 80 75
draw r redact 20 25 80 75
draw t text 15 50 15 50
xdotool type --delay 50 'HH '
typed_caret() {
    "$facts" caret "$(grab 0 0 1920 1080)" "$fx" "$fy" "$fw" "$fh" "$image_w" \
        $((3 * cell_w)) "$cell_h" "$cell_w" "$cell_h"
}
typed_shows() { [[ $(typed_caret) != "wrong: nothing typed shows" ]]; }
wait_until 10 typed_shows || true
expect_output "the caret stands on the line of the typed glyphs" "ok" typed_caret
xdotool key Return
xdotool mousemove 0 0
sleep 0.5

screen=$(grab 0 0 1920 1080)
# VIMBLE_RENDER_DIR keeps the picture, to look at.
if [[ -n "${VIMBLE_RENDER_DIR:-}" ]]; then
    cp "$screen" "$VIMBLE_RENDER_DIR/editor-marks-$scheme-$scale-$capture_kind.png"
fi
xdotool key ctrl+s
editor_gone() { ! editor_window >/dev/null 2>&1; }
expect_status "Ctrl+S saves and closes the window" 0 wait_until 30 editor_gone
saved_settled() { [[ $(find "$shots" -name '*.png' | wc -l) == 1 ]]; }
expect_status "one file under the capture's name" 0 wait_until 30 saved_settled
cp "$capture" "$home/saved.png"
results=$(printf '%s\n' "${lines[@]}" | "$facts" marks "$screen" "$home/saved.png" \
    "$fx" "$fy" "$fw" "$fh")
for tool in arrow line rectangle ellipse number highlight redact text; do
    expect_output "$tool: on the screen and in the file where the pointer drew it" "$tool ok" \
        grep "^$tool " <<<"$results"
done
expect_output "no mark colour elsewhere on the canvas" "elsewhere 0" grep '^elsewhere' <<<"$results"

kill -TERM "$app_pid"
expect_status "the app ends" 0 ends_within 30 "$app_pid"
finish
