#!/usr/bin/env bash
# vimble-devtool pick and selection-keys against a private X session driven by xdotool.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb
colour_window=$(dirname "$tool")/../tests/colour-window-child
folder=$home/shots
mkdir -p "$folder"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$home"
}
trap cleanup EXIT

# start_window COLOUR X Y W H [ARGS...]: prints the window id.
start_window() {
    local out=$home/window.$RANDOM
    "$colour_window" "$@" >"$out" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 1 300); do
        if [[ -s "$out" ]]; then
            head -n1 "$out"
            return
        fi
        nap 0.05
    done
    echo "FAIL the colour window never showed" >&2
    exit 1
}

# start_pick NAME ARGS...: runs pick in the background until it says ready.
start_pick() {
    local name=$1
    shift
    pick_out=$home/$name.out
    pick_err=$home/$name.err
    "$tool" pick "$@" >"$pick_out" 2>"$pick_err" &
    pick_pid=$!
    for _ in $(seq 1 600); do
        if grep -q '^ready$' "$pick_err"; then
            return
        fi
        if ! kill -0 "$pick_pid" 2>/dev/null; then
            break
        fi
        nap 0.05
    done
    echo "FAIL $name: pick never got ready"
    cat "$pick_err"
    failures=$((failures + 1))
}

# end_pick NAME EXPECTED: waits for the pick and compares its output.
end_pick() {
    local name=$1 expected=$2 status=0
    for _ in $(seq 1 400); do
        kill -0 "$pick_pid" 2>/dev/null || break
        nap 0.05
    done
    if kill -0 "$pick_pid" 2>/dev/null; then
        kill "$pick_pid"
        echo "FAIL $name: pick did not end"
        failures=$((failures + 1))
        return
    fi
    wait "$pick_pid" || status=$?
    local actual
    actual=$(cat "$pick_out")
    if [[ "$status" != 0 || ! "$actual" =~ ^$expected$ ]]; then
        echo "FAIL $name: exit $status"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        cat "$pick_err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

drag() {
    xdotool mousemove "$1" "$2" mousedown 1 mousemove $(($1 + 10)) $(($2 + 10)) \
        mousemove "$3" "$4" mouseup 1
}

# wait_line FILE LINE: until the file holds the line.
wait_line() {
    for _ in $(seq 1 400); do
        grep -qx "$2" "$1" 2>/dev/null && return
        nap 0.05
    done
    echo "FAIL never saw '$2' in $1"
    failures=$((failures + 1))
}

pixel() { python3 "$(dirname "$0")/pngpixel.py" "$@"; }

display=$("$tool" x11 screens | head -n1 | cut -d' ' -f1)
below=$(start_window '#2060c0' 50 50 600 400)
xdotool windowactivate --sync "$below"
active=$(xdotool getactivewindow)

start_pick "area" area
drag 100 100 300 250
end_pick "area" "area $display 100,100,200,150"
expect_output "the active window is active again" "$active" xdotool getactivewindow

start_pick "escape" area
xdotool key Escape
end_pick "escape" "none"
expect_output "Escape writes nothing" "" ls "$folder"
# The grabs are gone: a click reaches the window below, which a click to the root would not
# have kept active.
other=$(start_window '#c02020' 700 100 200 200)
xdotool windowactivate --sync "$other"
xdotool mousemove 300 300 click 1
sleep 0.3
expect_output "the next click reaches the window below" "$below" xdotool getactivewindow

# Pauses between keys and moves: the toolkit folds a burst of motion into its last event, even
# across a key press, which no hand is quick enough to cause.
start_pick "alt centres" area
xdotool mousemove 200 200 mousedown 1 sleep 0.2 keydown alt sleep 0.2 mousemove 250 230 \
    mousemove 300 250 sleep 0.2 mouseup 1 keyup alt
end_pick "alt centres" "area $display 100,150,200,100"

start_pick "shift locks" area
xdotool mousemove 100 100 mousedown 1 mousemove 150 150 mousemove 200 200 sleep 0.2 \
    keydown shift sleep 0.2 mousemove 300 210 sleep 0.2 mousemove 300 250 sleep 0.2 \
    mouseup 1 keyup shift
end_pick "shift locks" "area $display 100,100,200,100"

start_pick "space moves" area
xdotool mousemove 100 100 mousedown 1 mousemove 150 150 mousemove 200 200 sleep 0.2 \
    keydown space sleep 0.2 mousemove 250 220 mousemove 300 250 sleep 0.2 keyup space \
    sleep 0.2 mouseup 1
end_pick "space moves" "area $display 200,150,100,100"

start_pick "window" window
xdotool mousemove 300 300 click 1
end_pick "window" "window $below shadow"

start_pick "window without shadow" window
xdotool mousemove 300 300 keydown alt click 1 keyup alt
end_pick "window without shadow" "window $below noshadow"

start_pick "root ends nothing" window
xdotool mousemove 1500 900 click 1
sleep 0.3
xdotool key Escape
end_pick "root ends nothing" "none"

start_pick "space then a drag" window
xdotool key space
drag 100 100 300 250
end_pick "space then a drag" "area $display 100,100,200,150"

# The frozen frame: the window under the area goes away after the picker opened.
doomed=$(start_window '#20a040' 900 500 400 300)
start_pick "capture" area --capture --folder "$folder"
xdotool windowkill "$doomed"
sleep 0.3
drag 1000 600 1200 750
end_pick "capture" "area $display 1000,600,200,150
.*\.png 200x150 scale 1"
shot=$(find "$folder" -name '*.png' | head -n1)
expect_output "the file shows the screen as it was" "32 160 64 255" pixel "$shot" 100,75

# Another program's notification: no grabs; Escape and Space come as hot keys.
notice=$(start_window '#e0e0e0' 1500 20 300 60)
xprop -id "$notice" -f _NET_WM_WINDOW_TYPE 32a \
    -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NOTIFICATION
sleep 0.2
xdotool windowactivate --sync "$other"
start_pick "hot keys" area
keys=$(xdotool getactivewindow)
xdotool key space
xdotool mousemove 300 300 click 1
end_pick "hot keys" "window $below shadow"
expect_output "nothing re-activated" "$other" xdotool getactivewindow

xdotool key Num_Lock
start_pick "hot keys with NumLock" area
xdotool key Escape
end_pick "hot keys with NumLock" "none"
xdotool key Num_Lock

# Escape held by another client: the selection takes the keyboard instead.
"$tool" x11 hotkey --key 53 --mods 0 --timeout 30 >"$home/escape.out" 2>&1 &
pids+=($!)
wait_line "$home/escape.out" registered
start_pick "escape taken elsewhere" area
xdotool key Escape
end_pick "escape taken elsewhere" "none"
kill "${pids[-1]}"
xdotool windowkill "$notice"

# A program holds the keyboard when the selection opens, and lets go after two seconds.
"$colour_window" '#808080' 1500 500 100 100 --grab-keyboard 2000 >"$home/grab.out" &
pids+=($!)
wait_line "$home/grab.out" grabbed
start_pick "keyboard held elsewhere" area
xdotool key Escape
end_pick "keyboard held elsewhere" "none"

# The hot keys alone.
"$tool" selection-keys --timeout 4 >"$home/keys.out" 2>"$home/keys.err" &
keys_pid=$!
wait_line "$home/keys.err" ready
expect_output "space is taken" "conflict" "$tool" x11 hotkey --key 49 --mods 0 --timeout 0.1
xdotool keydown space keyup space key Escape
wait "$keys_pid"
expect_output "selection keys" "space pressed
space released
cancel" cat "$home/keys.out"

"$tool" selection-keys --no-space --timeout 2 >"$home/keys.out" 2>"$home/keys.err" &
keys_pid=$!
wait_line "$home/keys.err" ready
expect_output "without space" "registered" "$tool" x11 hotkey --key 49 --mods 0 --timeout 0.1
wait "$keys_pid"
finish
