#!/usr/bin/env bash
# vimble-devtool capture, notice and screen-access against a private X session.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb
folder=$home/shots
mkdir -p "$folder"

expect_output "access on X11" "granted" "$tool" screen-access
expect_output "access on Wayland" "denied" env WAYLAND_DISPLAY=wayland-0 "$tool" screen-access
expect_output "access without a display" "denied" env -u DISPLAY "$tool" screen-access

display=$("$tool" x11 screens | head -n1 | cut -d' ' -f1)
expect_output "screen under the pointer" "Shot 00001.png 1920x1080 scale 1" \
    "$tool" capture screen --folder "$folder" --prefix Shot --start 1
expect_output "area at scale 2" "Shot 00002.png 200x100 scale 2" \
    env QT_SCALE_FACTOR=2 "$tool" capture area --display "$display" --rect 10,10,100.2,50 \
    --folder "$folder" --prefix Shot --start 2 --prepared
expect_output "jpeg" "Shot 00003.jpg 33x17 scale 1" \
    "$tool" capture area --display "$display" --rect 5,7,33,17 --folder "$folder" \
    --format jpeg --prefix Shot --start 3
# The notice is ours: the file is the same as without it, byte for byte.
expect_output "with the notice" "Shot 00004.png 1920x1080 scale 1" \
    "$tool" capture screen --display "$display" --folder "$folder" --prefix Shot --start 4 \
    --notice "Over <b>everything</b>"
expect_status "notice left out" 0 cmp "$folder/Shot 00001.png" "$folder/Shot 00004.png"

expect_output "area off its display" "emptyImage" \
    "$tool" capture area --display "$display" --rect 5000,0,10,10 --folder "$folder"
expect_output "area of no size" "emptyImage" \
    "$tool" capture area --display "$display" --rect 5,5,-10,10 --folder "$folder"
expect_output "area not a number" "emptyImage" \
    "$tool" capture area --display "$display" --rect nan,5,10,10 --folder "$folder"
expect_output "unknown display" "displayUnavailable" \
    "$tool" capture screen --display 4242 --folder "$folder"
expect_output "window 0" "windowUnavailable" "$tool" capture window --window 0 --folder "$folder"
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
expect_output "the root" "windowUnavailable" "$tool" capture window --window "$root" --folder "$folder"
expect_status "failure exits 1" 1 "$tool" capture window --window 0 --folder "$folder"
expect_status "no folder" 2 "$tool" capture screen
expect_status "area without rect" 2 "$tool" capture area --display "$display" --folder "$folder"
expect_status "shadow of a screen" 2 "$tool" capture screen --no-shadow --folder "$folder"
expect_status "unknown format" 2 "$tool" capture screen --format gif --folder "$folder"
expect_status "prefix without start" 2 "$tool" capture screen --prefix P --folder "$folder"
expect_output "nothing written on failure" "4" bash -c "ls '$folder' | wc -l"

# Two texts a second apart in one window; Return closes it.
"$tool" notice "First" "Second" >"$home/notice.txt" &
notice=$!
xdotool search --sync --onlyvisible --name "Capture needs attention" >"$home/windows.txt"
sleep 1.5
# Focus may take a moment to arrive under load: press Return until the notice has closed.
for _ in $(seq 1 60); do
    kill -0 "$notice" 2>/dev/null || break
    xdotool windowactivate --sync "$(head -n1 "$home/windows.txt")" key Return 2>/dev/null || true
    sleep 0.5
done
wait "$notice" || true
expect_output "notice closed" "closed" cat "$home/notice.txt"
expect_output "one notice window" "1" bash -c "wc -l <'$home/windows.txt'"
expect_status "notice without text" 2 "$tool" notice
finish
