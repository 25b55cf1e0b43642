#!/usr/bin/env bash
# The annotation editor through the real vimble: an area capture over a plain root, Annotate on
# its shelf card, a rectangle drawn and saved back into the same file, the card's new thumbnail;
# Annotate again and Escape leave the file as it is. Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"
devtool=$(dirname "$vimble")/../../tools/vimble-devtool
pixel() { python3 "$(dirname "$0")/../tools/pngpixel.py" "$@"; }

# The app saves into the test's home (app-lib.bash).

# geometry ID: the window's place on the screen and size in X, Y, WIDTH and HEIGHT (xwininfo's
# absolute corner: xdotool counts the window manager's frame in twice).
geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}
# grab X Y W H: a picture of that part of the screen, taken by the devtool (another client, so the
# app's windows are in it); prints the file's path.
display=$("$devtool" x11 screens | head -n1 | cut -d' ' -f1)
grab() {
    local folder
    folder=$(mktemp -d "$home/grab-XXXXXX")
    "$devtool" capture area --display "$display" --rect "$1,$2,$3,$4" --folder "$folder" \
        --prefix G --start 1 >/dev/null
    echo "$folder/G 00001.png"
}
# pink_pixels FILE X0 Y0 X1 Y1: how many pixels of that part of the picture lean to the pink of
# the marks, dimmed or blended as they may be (every second one, across and down).
pink_pixels() {
    local points=() x y
    for ((y = $3; y < $5; y += 2)); do
        for ((x = $2; x < $4; x += 2)); do
            points+=("$x,$y")
        done
    done
    pixel "$1" "${points[@]}" | awk '$1 > $2 + 50 && $1 > $3 { n++ } END { print n + 0 }'
}

root_colour="60 120 180 255"
xsetroot -solid '#3c78b4'

shots=$HOME/Pictures/Screenshots
mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"imageFormat":{"string":"png"}}\n' \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"
start_in_private_home "$home/app.err" --live-e2e
expect_status "app starts" 0 wait_until 60 grep -q started "$home/app.err"

# A 400 × 300 area: the overlay covers the screen once it is ready for the drag.
overlay_shown() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        geometry "$id"
        ((WIDTH == 1920 && HEIGHT == 1080)) && return 0
    done
    return 1
}
# Pictures under their final names: a capture is written under a hidden name first, then renamed.
pictures() { find "$shots" -name '*.png' ! -name '.*' 2>/dev/null; }
one_picture() { [[ $(pictures | wc -l) == 1 ]]; }
every_png() { find "$shots" -name '*.png' 2>/dev/null; }
png_size() {
    python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}
xdotool key ctrl+shift+4
expect_status "Ctrl+Shift+4 shows the area overlay" 0 wait_until 30 overlay_shown
xdotool mousemove 300 200 mousedown 1 mousemove 310 210 mousemove 700 500 mouseup 1
expect_status "the area is written" 0 wait_until 30 one_picture
capture=$(pictures | head -1)
capture_name=$(basename "$capture")
expect_output "of the area's size" "400x300" png_size "$capture"
expect_output "of the root's colour" "$root_colour" pixel "$capture" 200,150

# The card's Annotate: the shelf is one column of cards, 8 in from the panel's edges; a card's
# picture box is inset 4, its round buttons (24 across, 4 apart, inset 4) sit at the top right of
# the box: Annotate, Show in Files, Move to Trash. They show while the pointer is over the card.
shelf_shown() { xdotool search --onlyvisible --name '^Vimble Shelf$'; }
expect_status "the shelf shows the capture" 0 wait_until 30 shelf_shown
# The buttons are found by position: once the window manager has placed the shelf.
shelf_settled() {
    geometry "$(shelf_shown | head -1)"
    local before="$X $Y $WIDTH $HEIGHT"
    sleep 0.3
    geometry "$(shelf_shown | head -1)"
    [[ "$X $Y $WIDTH $HEIGHT" == "$before" ]]
}
expect_status "the shelf keeps its place" 0 wait_until 30 shelf_settled
box_x=$((X + 12)) box_y=$((Y + 12))
annotate_x=$((box_x + 96)) annotate_y=$((box_y + 16))
# Annotate is drawn in the brand's purple (beside its pencil).
brand_purple() {
    local r g b
    read -r r g b _ < <(pixel "$(grab $((annotate_x - 8)) "$annotate_y" 1 1)" 0,0)
    ((b > 180 && r > 70 && r < 140 && g < 110))
}
hover_card() {
    xdotool mousemove --sync $((box_x + 84)) $((box_y + 60))
    wait_until 30 brand_purple
}
expect_status "the card's buttons show under the pointer" 0 hover_card
# The thumbnail below the buttons: the plain root, no pink in it.
card_pink() { pink_pixels "$(grab "$box_x" "$box_y" 168 104)" 0 32 168 104; }
expect_output "the card shows the plain capture" "0" card_pink
inode() { stat -c %i "$capture"; }
inode_before=$(inode)

editor_window() { xdotool search --onlyvisible --name "^${capture_name//./[.]}\$"; }
editor_active() { [[ "$(xdotool getactivewindow)" == "$(editor_window | head -1)" ]]; }
xdotool mousemove --sync "$annotate_x" "$annotate_y" click 1
expect_status "Annotate opens the editor, titled with the file's name" 0 wait_until 30 editor_window
expect_status "the editor has the keyboard" 0 wait_until 30 editor_active
geometry "$(editor_window | head -1)"
# A small capture opens the window at its minimum: 960 wide, the tool bar above a 420-high canvas
# that shows the picture at scale 1 in its middle.
expect_output "minimum width" "960" echo "$WIDTH"
toolbar=$((HEIGHT - 420))
image_x() { echo $(($1 - X - (960 - 400) / 2)); }
image_y() { echo $(($1 - Y - toolbar - (420 - 300) / 2)); }
left=$((X + WIDTH / 2 - 100)) top=$((Y + HEIGHT / 2 - 60))
right=$((left + 200)) bottom=$((top + 120))
xdotool key b
xdotool mousemove --sync "$left" "$top" mousedown 1 mousemove $((left + 10)) $((top + 10)) \
    mousemove "$right" "$bottom" mouseup 1
xdotool key ctrl+s
editor_gone() { ! editor_window >/dev/null 2>&1; }
expect_status "Ctrl+S saves and closes the window" 0 wait_until 30 editor_gone
only_the_capture() { [[ "$(every_png)" == "$capture" ]]; }
expect_status "the same name, one file, nothing left beside it" 0 wait_until 30 only_the_capture
expect_output "the same size" "400x300" png_size "$capture"
expect_status "a new file under the name" 1 test "$(inode)" == "$inode_before"
mid_y=$(image_y $(((top + bottom) / 2)))
expect_output "the left edge is pink" "255 45 111 255" \
    pixel "$capture" "$(image_x "$left"),$mid_y"
expect_output "the top edge is pink" "255 45 111 255" \
    pixel "$capture" "$(image_x $(((left + right) / 2))),$(image_y "$top")"
expect_output "the inside keeps the root's colour" "$root_colour" \
    pixel "$capture" "$(image_x $(((left + right) / 2))),$mid_y"

# The card shows the edited picture.
expect_status "the card's buttons show again" 0 hover_card
card_marked() { (($(card_pink) > 0)); }
expect_status "the card's thumbnail shows the rectangle" 0 wait_until 30 card_marked

# Annotate again, Escape: the window closes and the file is untouched.
stamp() { echo "$(inode) $(sha256sum <"$capture")"; }
stamp_before=$(stamp)
xdotool mousemove --sync "$annotate_x" "$annotate_y" click 1
expect_status "Annotate opens a fresh editor" 0 wait_until 30 editor_window
# Annotate on a capture whose editor is open, minimised, only brings that window back.
fresh=$(editor_window | head -1)
xdotool windowminimize --sync "$fresh"
xdotool mousemove --sync "$annotate_x" "$annotate_y" click 1
one_editor_back() { [[ "$(editor_window)" == "$fresh" ]]; }
expect_status "Annotate again brings that window back" 0 wait_until 30 one_editor_back
expect_status "the editor has the keyboard again" 0 wait_until 30 editor_active
xdotool key Escape
expect_status "Escape closes it" 0 wait_until 30 editor_gone
expect_output "the file untouched" "$stamp_before" stamp

kill -TERM "$app_pid"
expect_status "the app ends" 0 ends_within 30 "$app_pid"
expect_output "exit 0" "0" echo "$ended_status"
finish
