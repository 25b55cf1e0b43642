#!/usr/bin/env bash
# vimble-devtool canvas under real pointer input in a private X session: marks land on the pixels
# the image frame maps the pointer to.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb
work=$home/canvas
mkdir -p "$work"

# 800 x 600 pixels at pixel scale 2 in the default 1000 x 800 window: fit 0.5, frame at (300, 250).
{ printf 'P6\n800 600\n255\n'; head -c $((800 * 600 * 3)) /dev/zero | tr '\0' '\200'; } >"$work/in.ppm"

coproc CANVAS { "$tool" canvas "$work/in.ppm" --scale 2 2>"$work/canvas.err"; }
send() { printf '%s\n' "$*" >&"${CANVAS[1]}"; }
reply() {
    local line=""
    read -r -t 60 line <&"${CANVAS[0]}" || true
    printf '%s\n' "$line"
}
# expect_reply NAME EXPECTED COMMAND: one command and its one line of answer.
expect_reply() {
    send "$3"
    expect_output "$1" "$2" reply
}

# expect_dump NAME EXPECTED: the dump, asked again while pointer input may still be on its way
# (the window manager can hold a click a moment); fails with the last answer after half a minute.
expect_dump() {
    local answer=""
    for _ in $(seq 1 300); do
        send dump
        answer=$(reply)
        # An empty answer: the canvas has gone or stopped answering.
        [[ "$answer" == "$2" || -z "$answer" ]] && break
        sleep 0.1
    done
    expect_output "$1" "$2" printf '%s\n' "$answer"
}

expect_output "ready" "ready" reply
wid=$(xdotool search --sync --onlyvisible --name '^canvas$' | head -n 1)
xdotool windowactivate --sync "$wid" 2>/dev/null || true

# drag X0 Y0 X1 Y1: a press, two steps and a release, in window coordinates.
drag() {
    xdotool mousemove --window "$wid" "$1" "$2" mousedown 1 \
        mousemove --window "$wid" $((($1 + $3) / 2)) $((($2 + $4) / 2)) \
        mousemove --window "$wid" "$3" "$4" mouseup 1
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# Commands written just before pointer input can be read after it when the canvas wakes to both
# at once: wait for an answer before moving the pointer.
settle() { send dump; reply >/dev/null; }

mark() { # tool color start end [extra]
    printf '{"tool":"%s","color":"%s","start":%s,"end":%s%s,"arrowHead":"start"}' "$@"
}
box=$(mark rectangle pink '[100,100]' '[300,250]' '')

send "tool rectangle"
settle
drag 350 300 450 375
expect_dump "drag draws at the mapped pixels" "{\"marks\":[$box],\"crop\":null,\"undo\":1}"

send "tool number"
send "color blue"
settle
click 500 450
step=$(mark number blue '[400,400]' '[400,400]' ',"number":1')
expect_dump "click adds a numbered step" "{\"marks\":[$box,$step],\"crop\":null,\"undo\":2}"

# Grab the rectangle by its left edge and move it 40 x 20 pixels: same size.
send "tool arrow"
settle
drag 350 340 370 350
moved=$(mark rectangle pink '[140,120]' '[340,270]' '')
expect_dump "a moved mark keeps its size" "{\"marks\":[$moved,$step],\"crop\":null,\"undo\":3}"

# A drag that ends outside the window stops at the image's edge.
send "tool line"
settle
drag 600 500 1300 0
line=$(mark line blue '[600,500]' '[800,0]' '')
expect_dump "a drag leaving the window is clamped" \
    "{\"marks\":[$moved,$step,$line],\"crop\":null,\"undo\":4}"

# The right handle of the crop sits at (800, 300), view (700, 400).
send "crop begin"
settle
drag 700 400 600 410
# The draft cannot be asked for, and a window manager may hand a held press on a moment later:
# give the drag time to land before applying (the marks above are polled instead).
sleep 1
settle
send "crop apply"
expect_dump "right handle and apply" "{\"marks\":[$moved,$step,$line],\"crop\":[0,0,600,600],\"undo\":5}"
send "render $work/out.png"
# Commands run in order: once this answer is in, the file is written.
expect_dump "render leaves the document" "{\"marks\":[$moved,$step,$line],\"crop\":[0,0,600,600],\"undo\":5}"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
expect_output "rendered size" "600x600" png_size "$work/out.png"

expect_reply "unknown command" "error: spin 3" "spin 3"
expect_reply "bad tool" "error: tool circle" "tool circle"
send "undo"
send "delete"
expect_dump "undo removes the crop" "{\"marks\":[$moved,$step,$line],\"crop\":null,\"undo\":4}"
send quit
wait "$CANVAS_PID" || true
finish
