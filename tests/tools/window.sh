#!/usr/bin/env bash
# vimble-devtool window preferences in a private X session with a window manager: typing a
# number into the focused field stores it, the window is 560 wide and a multiple of 4 high, and
# Escape first ends the editing, then closes the window.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb

# start ARGS...: runs the window as a coprocess.
start() {
    coproc WINDOW { "$tool" window preferences "$@" 2>>"$home/window.err"; }
    window_pid=$WINDOW_PID
    exec {window_out}<&"${WINDOW[0]}"
}
# next: the window's next line, or nothing after a generous wait.
next() {
    local line=""
    read -r -t 60 line <&"$window_out" || true
    printf '%s\n' "$line"
}
# The preferences window's id (the devtool's only mapped window).
window_id() {
    xdotool search --sync --onlyvisible --class vimble-devtool | head -1
}

"$tool" prefs set numbered true

start --focus "Next number" --busy 0.5
expect_output "shown once mapped" "shown" next
id=$(window_id)
# The field takes the focus once the page is no longer busy: until then the keys reach nothing.
for _ in $(seq 1 100); do
    xdotool key ctrl+a
    xdotool type --delay 20 "42"
    xdotool key Return
    [[ "$("$tool" prefs get nextNumber)" == 42 ]] && break
    sleep 0.2
done
expect_output "Return stores the typed number" "42" "$tool" prefs get nextNumber
eval "$(xdotool getwindowgeometry --shell "$id")"
expect_output "client area 560 wide" "560" echo "$WIDTH"
expect_output "height a multiple of 4" "0" echo $((HEIGHT % 4))
xdotool key Escape
# Closing would follow at once; a second is plenty to see that it does not.
sleep 1
expect_status "first Escape keeps the window" 0 xdotool search --onlyvisible --class vimble-devtool
xdotool key Escape
expect_output "second Escape closes it" "closed" next
status=0
wait "$window_pid" || status=$?
expect_output "closing exits 0" "0" echo "$status"

# No window manager answer is needed for the timeout: nothing closes it.
status=0
"$tool" window preferences --timeout 1 >/dev/null 2>&1 || status=$?
expect_output "the timeout exits 1" "1" echo "$status"
finish
