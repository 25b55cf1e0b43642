#!/usr/bin/env bash
# vimble-devtool x11 against a private X session.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb
out=$home/out
mkdir -p "$out"

# id, geometry, available geometry (less the tray panel's strut or not), scale, primary
screens=$("$tool" x11 screens)
if [[ "$screens" =~ ^[0-9]+\ 0,0,1920,1080\ 0,0,1920,[0-9]+\ 1\ primary$ ]]; then
    echo "ok   screens"
else
    echo "FAIL screens: $screens"
    failures=$((failures + 1))
fi

# The tray panel (mapped before the session hands over) is a dock: layer -1. Its line ends with
# its title.
windows=$("$tool" x11 windows)
if grep -Eq '^[0-9]+ [0-9-]+,[0-9-]+,[0-9]+,[0-9]+ [0-9]+ -1 1 panel$' <<<"$windows"; then
    echo "ok   windows"
else
    echo "FAIL windows: $windows"
    failures=$((failures + 1))
fi

# A title is outside text: its control characters come out escaped, one line per window still.
panel=$(xdotool search --name '^panel$' | head -n 1)
xdotool set_window --name $'pa\nnel\\\t' "$panel"
renamed=$("$tool" x11 windows)
if grep -Fq -- ' pa\nnel\\\t' <<<"$renamed" &&
    [[ $(wc -l <<<"$renamed") == $(wc -l <<<"$windows") ]]; then
    echo "ok   title escaped"
else
    echo "FAIL title escaped: $renamed"
    failures=$((failures + 1))
fi

# PNG width and height sit at bytes 16..23.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
expect_status "grab odd rectangle" 0 "$tool" x11 grab --rect 5,7,33,17 "$out/rect.png"
expect_output "grab odd rectangle size" "33x17" png_size "$out/rect.png"
screen_id=${screens%% *}
expect_status "grab screen" 0 "$tool" x11 grab --screen "$screen_id" "$out/screen.png"
expect_output "grab screen size" "1920x1080" png_size "$out/screen.png"
expect_status "grab outside the root" 1 "$tool" x11 grab --rect 5000,0,10,10 "$out/none.png"
expect_status "grab unknown window" 1 "$tool" x11 grab --window 12345 "$out/none.png"
expect_status "grab bad rectangle" 2 "$tool" x11 grab --rect 1,2,3 "$out/none.png"

# wait_for_line FILE TEXT: until the file holds the line, or a minute has passed.
wait_for_line() {
    for _ in $(seq 1 1200); do
        grep -qx "$2" "$1" 2>/dev/null && return 0
        nap 0.05
    done
    return 1
}

# The holder keeps its grab until it is ended here, however slowly the machine runs.
"$tool" x11 hotkey --key 20 --mods 0x300 --timeout 600 >"$out/hotkey.txt" &
holder=$!
wait_for_line "$out/hotkey.txt" registered
xdotool key ctrl+shift+3
expect_output "second holder conflicts" "conflict" "$tool" x11 hotkey --key 20 --mods 0x300 --timeout 1
wait_for_line "$out/hotkey.txt" released
kill "$holder"
wait "$holder" || true
expect_output "hotkey" "$(printf '%s\n' registered pressed released)" cat "$out/hotkey.txt"
expect_status "hotkey without modifiers given" 2 "$tool" x11 hotkey --key 20
finish
