#!/usr/bin/env bash
# vimble-devtool pick on two monitors (Xorg's dummy driver; needs root, as CI runs), the second
# also at a display scale of 2.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    if ((EUID != 0)); then
        echo "skip: two-monitor sessions need root"
        exit 0
    fi
    VIMBLE_XSESSION_HEADS=1280x800,1024x768 \
        exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb

second=$("$tool" x11 screens | sed -n 2p | cut -d' ' -f1)
out=$home/pick.out
"$tool" pick area >"$out" 2>"$home/pick.err" &
pick=$!
for _ in $(seq 1 600); do
    grep -q '^ready$' "$home/pick.err" && break
    nap 0.05
done
xdotool mousemove 1380 100 mousedown 1 mousemove 1400 120 mousemove 1580 250 mouseup 1
wait "$pick"
expect_output "a drag on the second" "area $second 100,100,200,150" cat "$out"

# The second head at scale 2: another client's window on it (placed in X pixels, unscaled) is
# hovered and picked where it is on the screen.
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$home"' EXIT
colour_window=$(dirname "$tool")/../tests/colour-window-child
"$colour_window" '#808080' 1380 100 400 300 >"$home/window.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 300); do
    [[ -s "$home/window.out" ]] && break
    nap 0.05
done
window=$(head -n1 "$home/window.out")
xsetroot -solid '#3c78b4'
pixel() { python3 "$(dirname "$0")/pngpixel.py" "$@"; }
# The screen as another client sees it, in X pixels.
screen_grab() {
    local folder
    folder=$(mktemp -d "$home/grab-XXXXXX")
    QT_SCREEN_SCALE_FACTORS= "$tool" capture screen --display "$second" --folder "$folder" \
        --prefix G --start 1 >/dev/null
    echo "$folder/G 00001.png"
}
# Near the window's top-left corner: inside it, and outside its frame divided by the primary's
# scale. On the second head's picture, the window spans 100..499 across and 100..399 down.
xdotool mousemove 1400 120
before=$(screen_grab)
expect_output "the window before the pick" "128 128 128 255" pixel "$before" 300,250
QT_SCREEN_SCALE_FACTORS="DUMMY0=1;DUMMY1=2" "$tool" pick window >"$out" 2>"$home/pick.err" &
pick=$!
for _ in $(seq 1 600); do
    grep -q '^ready$' "$home/pick.err" && break
    nap 0.05
done
xdotool mousemove 1402 122
sleep 0.5
hovered=$(screen_grab)
tinted() { [[ "$(pixel "$hovered" "$1")" != "128 128 128 255" ]]; }
expect_status "hovering tints the window under the pointer" 0 tinted 300,250
expect_status "to its bottom-right corner" 0 tinted 495,395
expect_output "and nothing beside it" "$(pixel "$before" 510,250)" pixel "$hovered" 510,250
expect_output "nor below it" "$(pixel "$before" 300,410)" pixel "$hovered" 300,410
xdotool click 1
for _ in $(seq 1 200); do
    kill -0 "$pick" 2>/dev/null || break
    nap 0.05
done
kill "$pick" 2>/dev/null || true
wait "$pick" || true
expect_output "a click picks that window" "window $window shadow" cat "$out"
finish
