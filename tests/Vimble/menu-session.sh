#!/usr/bin/env bash
# The menu panel of the real vimble in a private X session with a tray host: activation shows it
# 368 wide; while an area recording runs (from its countdown of 3 on) it is taller by the recording
# card, and back at its idle height once the movie is saved; Ctrl+Q in it quits in order.
# Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"

# The panel's geometry as X, Y, WIDTH and HEIGHT: our one visible window 368 wide.
panel_geometry() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        ((WIDTH == 368)) && return 0
    done
    return 1
}
panel_shown() { panel_geometry; }
panel_gone() { ! panel_geometry; }
panel_height() { panel_geometry && echo "$HEIGHT"; }
# A second launch asks the running one to open its panel.
activate() {
    "$vimble" 2>/dev/null || true
    wait_until 30 panel_shown
}
# A click away from the panel closes it (and goes nowhere else).
close_panel() {
    panel_geometry || return 0
    xdotool mousemove --sync 1000 200 click 1
    wait_until 10 panel_gone
}
# The panel keeps one height for a moment: it has taken the content's size.
settled_height() {
    local before
    before=$(panel_height) || return 1
    sleep 0.3
    [[ "$(panel_height)" == "$before" ]] && echo "$before"
}

# The run saves into the test's home (app-lib.bash).
shots=$HOME/Pictures/Screenshots
mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"imageFormat":{"string":"png"},"countdown":{"int":3}}\n' \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"
start_in_private_home "$home/menu.err" --live-e2e
expect_status "starts" 0 wait_until 60 grep -q started "$home/menu.err"

expect_status "activation shows the panel" 0 activate
expect_status "368 wide" 0 panel_shown
idle=$(wait_until 10 settled_height && settled_height)
expect_status "the idle panel has a height" 0 test -n "$idle"
expect_status "a click away closes it" 0 close_panel

# An area recording: the picker, Return for the area mode, a drag, then the countdown of 3. A key
# sent before the picker holds the keyboard would go elsewhere; the drag's events come after
# Return's in the same queue.
movies() { find "$shots" -maxdepth 1 -name '*.mp4' ! -name '.*' 2>/dev/null; }
recording_written() { find "$shots" -mindepth 2 -name '*.mp4' 2>/dev/null | grep -q .; }
xdotool key ctrl+shift+5
expect_status "the picker covers the screen and holds the keyboard" 0 wait_until 30 picker_ready
xdotool key Return
xdotool mousemove 100 100 mousedown 1 mousemove 110 110 mousemove 500 400 mouseup 1
expect_status "the panel opens during the recording" 0 activate
taller() {
    local height
    height=$(settled_height) || return 1
    ((height > idle))
}
expect_status "taller by the recording card" 0 wait_until 10 taller
expect_status "the recording writes" 0 wait_until 30 recording_written
expect_status "closed again" 0 close_panel
# The same action stops the recording; the movie is then saved under its final name.
xdotool key ctrl+shift+5
one_movie() { [[ $(movies | wc -l) == 1 ]]; }
expect_status "the movie is saved" 0 wait_until 60 one_movie
expect_status "the panel opens after the recording" 0 activate
back_to_idle() { [[ "$(settled_height)" == "$idle" ]]; }
expect_status "back at its idle height" 0 wait_until 10 back_to_idle

# Ctrl+Q in the open panel: the orderly quit. The key is pressed again only while none has
# reached the panel (it may not have the focus yet): a second one during a slow shutdown would ask
# twice.
quit_asked() { grep -q "quit requested: menu" "$home/menu.err"; }
press_quit() {
    xdotool key ctrl+q
    wait_until 5 quit_asked
}
expect_status "Ctrl+Q in the panel asks to quit" 0 wait_until 30 press_quit
expect_status "Ctrl+Q in the panel quits" 0 ends_within 30 "$app_pid"
if kill -0 "$app_pid" 2>/dev/null; then
    ended_status="still running"
    kill -TERM "$app_pid"
    wait "$app_pid" || true
fi
expect_output "exit 0" "0" echo "$ended_status"
expect_output "asked from the panel" "1" grep -c "quit requested: menu" "$home/menu.err"
expect_output "after the orderly shutdown" "1" grep -c "shutdown finished" "$home/menu.err"
finish
