#!/usr/bin/env bash
# vimble-devtool panel in a private X session with a tray host: the tray icon toggles the menu
# panel beside it, the keyboard reaches its controls, and the sample update card can be declined.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb

# start ARGS...: runs the panel as a coprocess.
start() {
    coproc PANEL { "$tool" panel "$@" 2>>"$home/panel.err"; }
    panel_pid=$PANEL_PID
    # A copy of the output that bash does not close when the panel ends.
    exec {panel_out}<&"${PANEL[0]}"
}
# next: the panel's next line, or nothing after a generous wait.
next() {
    local line=""
    read -r -t 60 line <&"$panel_out" || true
    printf '%s\n' "$line"
}
# until_line WANTED: reads lines until WANTED comes; prints every line read before it.
until_line() {
    local line
    for _ in $(seq 1 20); do
        line=$(next)
        [[ -z "$line" || "$line" == "$1" ]] && break
        printf '%s\n' "$line"
    done
    [[ "$line" == "$1" ]]
}
# The popup's window geometry as X,Y,W,H (the devtool's only window that wide).
popup_geometry() {
    local id
    for id in $(xdotool search --onlyvisible --class vimble-devtool); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if ((WIDTH == 368)); then
            echo "$X,$Y,$WIDTH,$HEIGHT"
            return
        fi
    done
}
screen_size=$(xdotool getdisplaygeometry | tr ' ' ,)

start
tray=$(next)
if [[ ! "$tray" =~ ^tray\ ([0-9]+),([0-9]+),([0-9]+),([0-9]+)$ ]]; then
    echo "FAIL tray icon: $tray"
    exit 1
fi
ix=${BASH_REMATCH[1]} iy=${BASH_REMATCH[2]} iw=${BASH_REMATCH[3]} ih=${BASH_REMATCH[4]}
click_tray() { xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1; }

click_tray
expect_output "showing asks for a check first" "check-due" next
shown=$(next)
if [[ "$shown" =~ ^shown\ ([0-9]+),([0-9]+),([0-9]+),([0-9]+)$ ]]; then
    px=${BASH_REMATCH[1]} py=${BASH_REMATCH[2]} pw=${BASH_REMATCH[3]} ph=${BASH_REMATCH[4]}
    sw=${screen_size%,*} sh=${screen_size#*,}
    expect_output "panel is 368 wide" "368" echo "$pw"
    # The tray sits at the bottom: the panel opens right above the icon, inside the screen.
    expect_output "panel ends at the icon" "$iy" echo $((py + ph))
    expect_status "panel inside the screen" 0 test $((px >= 0 && px + pw <= sw && py >= 0)) = 1
    expect_status "panel beside the icon" 0 \
        test $((px <= ix + iw && px + pw >= ix)) = 1
else
    echo "FAIL shown: $shown"
    failures=$((failures + 1))
fi
click_tray
expect_status "second click hides" 0 until_line hidden

# Header switch, three rows with their keys, then Preferences.
click_tray
until_line "shown $px,$py,$pw,$ph" >/dev/null || true
for _ in $(seq 1 8); do xdotool key Tab; done
expect_output "Tab reaches Preferences" "preferences-focus true" next
xdotool key Return
expect_output "Return presses it" "preferences" next
xdotool key shift+Tab
expect_output "leaving Preferences is told" "preferences-focus false" next
xdotool key Return
expect_output "the previous control is the last row's keys" "edit 2" next
xdotool key ctrl+comma
expect_output "Ctrl+, opens Preferences" "preferences" next
xdotool key ctrl+q
expect_output "Ctrl+Q sends the quit request" "quit" next
status=0
wait "$panel_pid" || status=$?
expect_output "quit exits 0" "0" echo "$status"

# The sample offer: shown at once, declined with "Not now" (after the rows' six controls), and
# no check is asked of anyone.
start --snapshot-update --show --no-preferences
first=$(next)
[[ "$first" == tray* ]] && first=$(next)
expect_status "no check with the sample" 0 test "${first%% *}" = shown
with_card=$(popup_geometry)
for _ in $(seq 1 9); do xdotool key Tab; done
xdotool key space
for _ in $(seq 1 100); do
    without_card=$(popup_geometry)
    [[ "$without_card" != "$with_card" ]] && break
    sleep 0.1
done
h_with=${with_card##*,} h_without=${without_card##*,}
expect_status "Not now removes the card" 0 test $((h_with > h_without + 60)) = 1
y_with=$(cut -d, -f2 <<<"$with_card") y_without=$(cut -d, -f2 <<<"$without_card")
expect_output "the panel keeps its bottom edge" $((y_with + h_with)) echo $((y_without + h_without))
xdotool key ctrl+comma ctrl+q
rest=$({ until_line quit && echo quit; } | grep -v '^tray ' || true)
expect_output "no Ctrl+, without Preferences, and no check" "quit" echo "$rest"
wait "$panel_pid" || true
finish
