#!/usr/bin/env bash
# Recordings kept for recovery in the real vimble, in a private X session with a tray host: a
# recording that an earlier run left in the save folder is offered in the panel; it is still
# offered after the save folder changed to another folder, and no longer once the user has
# removed it. Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"
devtool=$(dirname "$vimble")/../../tools/vimble-devtool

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
panel_height() { panel_geometry && echo "$HEIGHT"; }
activate() {
    "$vimble" 2>/dev/null || true
    wait_until 30 panel_shown
}
# The panel keeps one height for a moment: it has taken the content's size.
settled_height() {
    local before
    before=$(panel_height) || return 1
    sleep 0.3
    [[ "$(panel_height)" == "$before" ]] && echo "$before"
}
# run_once NAME: starts the app, opens its panel, notes the panel's height in panel_at_rest and
# quits in order.
run_once() {
    start_in_private_home "$home/$1.err" --live-e2e
    expect_status "$1: starts" 0 wait_until 60 grep -q started "$home/$1.err"
    expect_status "$1: the panel opens" 0 activate
    panel_at_rest=$(wait_until 10 settled_height && settled_height) || panel_at_rest=none
    kill -TERM "$app_pid"
    expect_status "$1: quits" 0 ends_within 30 "$app_pid"
}

# The run gets the test's home (app-lib.bash).
if ! private_home_possible; then
    echo "skip: no mount namespace for a private home"
    finish
    exit 0
fi
first=$HOME/Pictures/Screenshots
second=$HOME/Elsewhere
mkdir -p "$first" "$second" "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"OrlinUpdateLastAnswer":{"double":%s}}\n' "$(date +%s)" \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"

# What a recording that ended with the machine leaves: its workspace with a segment.
workspace=$first/.Vimble-6F1C2A4E-93B7-4D0A-8E55-1B2C3D4E5F60
mkdir -m 700 "$workspace"
head -c 4096 /dev/urandom >"$workspace/0-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.mp4"

run_once offered
offered=$panel_at_rest

expect_status "the save folder changes" 0 "$devtool" location set "$second"
run_once "after the change"
expect_output "still offered after the save folder changed" "$offered" echo "$panel_at_rest"
expect_status "the kept recording is left where it is" 0 test -s "$workspace"/0-*.mp4

# The user took care of it: nothing is offered any more.
rm -r "$workspace"
run_once handled
expect_status "not offered once removed" 0 test "$panel_at_rest" -lt "$offered"
finish
