#!/usr/bin/env bash
# The real vimble's shelf on a desktop whose tray sits at the bottom right and reserves no strut
# (as the session's tray host does): after a capture the tray icon still opens the menu panel,
# the desktop shows around the cards, and the card and its buttons show their tooltips while the
# user's window stays active. Arguments: the binary and tooltip-size;
# VIMBLE_SHELF_COMPOSITOR=picom runs the same checks under a compositor.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"
devtool=$(dirname "$vimble")/../../tools/vimble-devtool
tooltip_size=$2
pixel() { python3 "$(dirname "$0")/../tools/pngpixel.py" "$@"; }

if ! private_home_possible; then
    echo "skip shelf: no mount namespace for a private home"
    exit 0
fi

compositor_pid=""
if [[ -n "${VIMBLE_SHELF_COMPOSITOR:-}" ]]; then
    "$VIMBLE_SHELF_COMPOSITOR" --backend xrender --config /dev/null >"$home/compositor.log" 2>&1 &
    compositor_pid=$!
    compositor_window() { xwininfo -root -tree | grep -q "\"$VIMBLE_SHELF_COMPOSITOR\": ("; }
    expect_status "the compositor runs" 0 wait_until 30 compositor_window
fi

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

xsetroot -solid '#3c78b4'

mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"imageFormat":{"string":"png"},"OrlinUpdateLastAnswer":{"double":%s}}\n' \
    "$(date +%s)" >"$XDG_CONFIG_HOME/orlin/$app_id.json"
start_in_private_home "$home/app.err"
expect_status "app starts" 0 wait_until 60 grep -q started "$home/app.err"

# The icon's window inside the tray host: our class at the tray's icon size.
icon_window() {
    xwininfo -root -tree |
        awk '/\("vimble" "Vimble"\) +2[24]x2[24]\+/ { print $1; exit }' | grep .
}
expect_status "the icon is in the tray" 0 wait_until 30 icon_window
geometry "$(icon_window)"
icon_x=$((X + WIDTH / 2)) icon_y=$((Y + HEIGHT / 2))

shelf_shown() { xdotool search --onlyvisible --name '^Vimble Shelf$'; }
shelf_settled() {
    geometry "$(shelf_shown | head -1)"
    local before="$X $Y $WIDTH $HEIGHT"
    sleep 0.3
    geometry "$(shelf_shown | head -1)"
    [[ "$X $Y $WIDTH $HEIGHT" == "$before" ]]
}
xdotool mousemove 600 400
xdotool key ctrl+shift+3
expect_status "a capture shows the shelf" 0 wait_until 30 shelf_shown
expect_status "the shelf keeps its place" 0 wait_until 30 shelf_settled

# The tray icon answers a click while the card shows: the menu panel opens.
menu_shown() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        geometry "$id"
        ((WIDTH == 368)) && return 0
    done
    return 1
}
shelf_x=$X shelf_y=$Y shelf_w=$WIDTH shelf_h=$HEIGHT
xdotool mousemove --sync "$icon_x" "$icon_y" click 1
expect_status "a click on the tray icon opens the panel" 0 wait_until 10 menu_shown
xdotool key Escape
menu_gone() { ! menu_shown; }
wait_until 10 menu_gone || xdotool mousemove 600 400 click 1

# Around the one card (8 in from the panel's edges, 112 high): the desktop, 8 pixels out on each
# side and in the corners, as another client sees the screen. The desktop itself is read 20 pixels
# left of the panel (a compositor paints the root its own way).
xdotool mousemove 600 400
sleep 0.3
shot=$(grab $((shelf_x - 20)) "$shelf_y" $((shelf_w + 20)) "$shelf_h")
desktop=$(pixel "$shot" "0,64")
expect_output "the desktop is plain" "$desktop" pixel "$shot" "10,120"
mid_x=$((20 + shelf_w / 2)) mid_y=$((8 + 56))
for point in "left 20,$mid_y" "right $((20 + shelf_w - 1)),$mid_y" "above $mid_x,0" \
    "below $mid_x,$((8 + 112 + 7))" "top-left-corner 21,1" \
    "bottom-right-corner $((20 + shelf_w - 2)),126"; do
    read -r where at <<<"$point"
    expect_output "the desktop shows $where the card" "$desktop" pixel "$shot" "$at"
done
# The card's own edge, between its outline and its picture (which shows the root).
expect_status "the card itself is drawn" 1 test "$(pixel "$shot" "30,$mid_y")" == "$desktop"

# Tooltips on a shelf that never becomes active: over the Annotate button its title, over the
# card away from its buttons the capture's file name. The text is known by the tooltip's size:
# the one the toolkit gives a tooltip of exactly that plain text on this display (another title,
# or the name's markup shown as text, is wider or narrower).
capture=$(find "$HOME/Pictures/Screenshots" -name '*.png' ! -name '.*' -printf '%f\n' | head -1)
expect_status "the capture is saved" 0 test -n "$capture"
{ read -r title_size && read -r name_size; } < <("$tooltip_size" Annotate "$capture")
# tooltip_reads WxH: our visible window of the tooltip type has that size.
tooltip_reads() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -qw _NET_WM_WINDOW_TYPE_TOOLTIP || continue
        geometry "$id"
        [[ "${WIDTH}x$HEIGHT" == "$1" ]] && return 0
    done
    return 1
}
xterm -geometry 40x8+0+0 2>/dev/null &
user_pid=$!
user_window() { xdotool search --onlyvisible --pid "$user_pid" | head -1 | grep .; }
expect_status "the user's window shows" 0 wait_until 30 user_window
user=$(user_window || true)
xdotool windowactivate --sync "$user"
card_x=$((shelf_x + 8)) card_y=$((shelf_y + 8))
# Onto the card first: its buttons show once the pointer is over it.
xdotool mousemove --sync $((card_x + 88)) $((card_y + 80))
nap 0.2
xdotool mousemove --sync $((card_x + 100)) $((card_y + 20))
expect_status "over Annotate, a tooltip reads its title" 0 wait_until 10 tooltip_reads "$title_size"
xdotool mousemove --sync $((card_x + 80)) $((card_y + 80))
expect_status "over the card, a tooltip reads its file name" 0 \
    wait_until 10 tooltip_reads "$name_size"
expect_output "the user's window stays active" "$user" xdotool getactivewindow
xdotool mousemove 600 400
kill "$user_pid"

kill -TERM "$app_pid"
expect_status "the app ends" 0 ends_within 30 "$app_pid"
[[ -z "$compositor_pid" ]] || kill "$compositor_pid"
finish
