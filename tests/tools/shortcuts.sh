#!/usr/bin/env bash
# vimble-devtool shortcuts: stored and synced bindings, and global hot keys in a private X session.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb VIMBLE_SYNC_DIR="$home/sync"
first="$home/first" second="$home/second" out="$home/out"
mkdir -p "$first" "$second" "$out"
on() {
    local config=$1
    shift
    XDG_CONFIG_HOME="$config" "$tool" "$@"
}
state() { printf '%s\n' "$@"; }

expect_output "defaults" "$(state 'screen 20:0x300' 'area 21:0x300' 'window -' 'videoScreen -' \
    'videoArea 23:0x300' 'enabled true')" on "$first" shortcuts show
expect_output "a stolen key leaves its old action" "$(state 'screen -' 'area 20:0x300' 'window -' \
    'videoScreen -' 'videoArea 23:0x300' 'enabled true')" on "$first" shortcuts set area=20:0x300
expect_output "switch off" "enabled false" bash -c "XDG_CONFIG_HOME=$first $tool shortcuts enable false | tail -1"
expect_output "the other machine follows" "$(state 'screen -' 'area 20:0x300' 'window -' \
    'videoScreen -' 'videoArea 23:0x300' 'enabled false')" on "$second" shortcuts show
on "$first" shortcuts enable true >/dev/null
on "$first" shortcuts set screen=20:0x300 area=21:0x300 >/dev/null
expect_status "bad assignment" 2 on "$first" shortcuts set area=21
expect_status "unknown action" 2 on "$first" shortcuts set photo=none

# A damaged stored value reads as missing and stays until a key is recorded.
bad="$home/bad"
mkdir -p "$bad"
XDG_CONFIG_HOME="$bad" "$tool" defaults set app.orlin.vimble captureShortcuts string '["screen",{"keyCode":0,"modifiers":0}]'
expect_output "a string reads as missing" "screen 20:0x300" bash -c "XDG_CONFIG_HOME=$bad VIMBLE_SYNC_DIR=$home/bad-sync $tool shortcuts show | head -1"
expect_output "and is not rewritten" "string [\"screen\",{\"keyCode\":0,\"modifiers\":0}]" \
    on "$bad" defaults get app.orlin.vimble captureShortcuts

# Without an X connection no key can work: every bound action is a conflict.
expect_output "no display" "$(state 'conflicts screen,area,videoArea' 'system-conflicts -')" \
    env -u DISPLAY XDG_CONFIG_HOME="$first" "$tool" shortcuts run --timeout 0.2

# wait_for_line FILE TEXT: until the file holds the line, or a minute has passed.
wait_for_line() {
    for _ in $(seq 1 1200); do
        grep -qx "$2" "$1" 2>/dev/null && return 0
        nap 0.05
    done
    echo "never came: $2" >&2
    return 1
}
runner=""
start_run() {
    XDG_CONFIG_HOME="$1" "$tool" shortcuts run --timeout 600 >"$2" &
    runner=$!
    wait_for_line "$2" "system-conflicts -"
}
stop_run() {
    kill "$runner"
    wait "$runner" || true
}
# Presses the keys, then screen's key as a barrier: once its line is in, so is everything before.
press_then_barrier() {
    local file=$1 barriers
    shift
    barriers=$(grep -cx "perform screen" "$file" || true)
    xdotool "$@"
    xdotool key ctrl+shift+3
    for _ in $(seq 1 1200); do
        (($(grep -cx "perform screen" "$file" || true) > barriers)) && return 0
        nap 0.05
    done
}

start_run "$first" "$out/run1.txt"
press_then_barrier "$out/run1.txt" key ctrl+shift+4
press_then_barrier "$out/run1.txt" keydown ctrl+shift+5 sleep 1 keyup ctrl+shift+5
stop_run
expect_output "keys perform, a held key once" "$(state 'conflicts -' 'system-conflicts -' \
    'perform area' 'perform screen' 'perform videoArea' 'perform screen')" cat "$out/run1.txt"

"$tool" x11 hotkey --key 23 --mods 0x300 --timeout 600 >"$out/holder.txt" &
holder=$!
wait_for_line "$out/holder.txt" registered
XDG_CONFIG_HOME="$first" "$tool" shortcuts run --timeout 600 >"$out/run2.txt" &
runner=$!
wait_for_line "$out/run2.txt" "system-conflicts -" || true
stop_run
kill "$holder"
wait "$holder" || true
expect_output "a key held elsewhere" "$(state 'conflicts videoArea' 'system-conflicts -')" \
    cat "$out/run2.txt"

on "$first" shortcuts set area=40:0x900 >/dev/null
start_run "$first" "$out/run3.txt"
press_then_barrier "$out/run3.txt" key ctrl+alt+k
press_then_barrier "$out/run3.txt" key ctrl+shift+4
# Another machine binds window while this one runs.
on "$second" shortcuts set window=13:0x900 >/dev/null
wait_for_line "$out/run3.txt" "binding window 13:0x900"
press_then_barrier "$out/run3.txt" key ctrl+alt+w
stop_run
expect_output "new keys after set and sync" "$(state 'conflicts -' 'system-conflicts -' \
    'perform area' 'perform screen' 'perform screen' 'binding window 13:0x900' 'perform window' 'perform screen')" cat "$out/run3.txt"
# Editing as the menu does: hot keys are off while the recorder has the keys, so screen's own
# combination is recorded for area; the window's Ctrl+Q works only away from the recorder.
start_edit() {
    XDG_CONFIG_HOME="$first" "$tool" shortcuts edit "$1" --timeout 600 >"$2" &
    runner=$!
    wait_for_line "$2" "editing $1"
}
start_edit area "$out/edit1.txt"
xdotool key shift+k Tab ctrl+q shift+Tab ctrl+shift+3
status=0
wait "$runner" || status=$?
expect_output "edit records over a held key" "$(state 'editing area' 'beep' 'quit' \
    'recorded area 20:0x300' 'exit 0')" bash -c "cat '$out/edit1.txt'; echo exit $status"
expect_output "and the old holder loses it" "$(state 'screen -' 'area 20:0x300')" \
    bash -c "XDG_CONFIG_HOME=$first $tool shortcuts show | head -2"
start_edit window "$out/edit2.txt"
xdotool key Escape
wait "$runner" || true
expect_output "escape cancels" "$(state 'editing window' 'cancelled')" cat "$out/edit2.txt"
expect_output "edit without a key times out" "$(state 'editing videoArea' 'timeout' 'exit 1')" \
    bash -c "XDG_CONFIG_HOME=$first $tool shortcuts edit videoArea --timeout 1; echo exit \$?"
expect_output "bindings after the edits" "$(state 'screen -' 'area 20:0x300' 'window 13:0x900' \
    'videoScreen -' 'videoArea 23:0x300' 'enabled true')" on "$first" shortcuts show
expect_status "edit of an unknown action" 2 on "$first" shortcuts edit photo
finish
