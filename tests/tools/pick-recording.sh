#!/usr/bin/env bash
# vimble-devtool pick recording against a private X session driven by xdotool: the options bar,
# its buttons and lists, Return, Escape and the area drag that follows.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb

# start_pick NAME ARGS...: runs pick recording in the background until the bar is up.
start_pick() {
    local name=$1
    shift
    pick_out=$home/$name.out
    pick_err=$home/$name.err
    "$tool" pick recording "$@" >"$pick_out" 2>"$pick_err" &
    pick_pid=$!
    for _ in $(seq 1 600); do
        grep -q '^bar ' "$pick_err" && return
        kill -0 "$pick_pid" 2>/dev/null || break
        nap 0.05
    done
    echo "FAIL $name: the bar never showed"
    cat "$pick_err"
    failures=$((failures + 1))
}

# end_pick NAME EXPECTED: waits for the pick and compares its output (a pattern).
end_pick() {
    local name=$1 expected=$2 status=0
    for _ in $(seq 1 400); do
        kill -0 "$pick_pid" 2>/dev/null || break
        nap 0.05
    done
    if kill -0 "$pick_pid" 2>/dev/null; then
        kill "$pick_pid"
        echo "FAIL $name: pick did not end"
        cat "$pick_err"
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

# centre PART: the middle of one of the bar's parts, as "X Y"; right_half PART: of its right half.
centre() {
    local x y w h
    IFS=', ' read -r x y w h < <(grep "^part $1 " "$pick_err" | cut -d' ' -f3)
    echo "$((x + w / 2)) $((y + h / 2))"
}
right_half() {
    local x y w h
    IFS=', ' read -r x y w h < <(grep "^part $1 " "$pick_err" | cut -d' ' -f3)
    echo "$((x + w * 3 / 4)) $((y + h / 2))"
}

display=$("$tool" x11 screens | head -n1 | cut -d' ' -f1)

# Another program's window has the focus, as it has when a recording is asked for by its key:
# keys that the overlay lets go of would go there.
colour_window=$(dirname "$tool")/../tests/colour-window-child
window_out=$home/window.out
"$colour_window" '#2060c0' 50 50 600 400 >"$window_out" 2>/dev/null &
window_pid=$!
trap 'kill "$window_pid" 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 1 300); do
    [[ -s "$window_out" ]] && break
    nap 0.05
done
xdotool windowactivate --sync "$(head -n1 "$window_out")"
quiet=(--microphone off --clicks on --countdown 3 --mic-id "")

start_pick "screen and return" --mode screen "${quiet[@]}"
xdotool key Return
end_pick "screen and return" "display $display
options microphone=off clicks=on countdown=3 mic= mode=screen"

start_pick "area, return and a drag" --mode area "${quiet[@]}"
xdotool key Return
sleep 0.2
xdotool mousemove 100 100 mousedown 1 mousemove 110 110 mousemove 300 250 mouseup 1
end_pick "area, return and a drag" "area $display 100,100,200,150
options microphone=off clicks=on countdown=3 mic= mode=area"

start_pick "entire screen, then the primary button" --mode area "${quiet[@]}"
xdotool mousemove $(right_half mode) click 1
sleep 0.2
xdotool mousemove $(centre continue) click 1
end_pick "entire screen, then the primary button" "display $display
options microphone=off clicks=on countdown=3 mic= mode=screen"

# The list's pop-up takes the grabs while it is open; Escape must reach the overlay after it.
start_pick "countdown from the list, then escape" --mode area "${quiet[@]}"
xdotool mousemove $(centre countdown) click 1
sleep 0.5
xdotool key End
sleep 0.2
xdotool key Return
sleep 0.5
# The overlay holds the keyboard again: another program cannot take it.
"$colour_window" '#808080' 1500 500 100 100 --grab-keyboard 100 >"$home/grab.out" 2>/dev/null &
grab_pid=$!
sleep 1
expect_output "the keyboard is held again after the list" "0" grep -c "^grabbed$" "$home/grab.out"
xdotool key Escape
end_pick "countdown from the list, then escape" "cancelled
options microphone=off clicks=on countdown=10 mic= mode=area"

# The outcome alone on stdout; what the picker did besides goes to a file of its own.
pick_quietly() { "$tool" pick recording "$@" 2>"$home/quiet.err"; }
expect_output "a refused microphone is switched off" "cancelled
options microphone=off clicks=on countdown=3 mic= mode=area" \
    pick_quietly --microphone on --mic-status denied --clicks on --countdown 3 --mic-id ""
expect_output "the microphone settings were opened" "settings opened" grep -x "settings opened" \
    "$home/quiet.err"
expect_output "an unasked microphone shows nothing" "needsMicrophonePermission
options microphone=on clicks=off countdown=5 mic=usb-1 mode=screen" \
    pick_quietly --microphone on --mic-status notDetermined --clicks off --countdown 5 \
    --mic-id usb-1 --mode screen
kill "$grab_pid" 2>/dev/null || true
finish
