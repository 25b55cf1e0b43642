#!/usr/bin/env bash
# The real vimble's tray icon on the bar that VIMBLE_XSESSION_BAR paints (the desktop around it the
# same colour), in the light and the dark scheme, idle and recording: enough of the icon's pixels
# stand at 3:1 or more against the bar. Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"

# The desktop's settings: a stand-in schema, values in the key file the settings tool writes.
export GSETTINGS_BACKEND=keyfile
stand_in_desktop_settings

# Record screen on Ctrl+Shift+6 (key code 22), at once.
bindings='["screen",{"keyCode":20,"modifiers":768},"area",{"keyCode":21,"modifiers":768},'
bindings+='"window",{"keyCode":0,"modifiers":0},"videoScreen",{"keyCode":22,"modifiers":768},'
bindings+='"videoArea",{"keyCode":23,"modifiers":768}]'
mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"OrlinUpdateLastAnswer":{"double":%s},"countdown":{"int":0},%s}\n' \
    "$(date +%s)" "\"captureShortcuts\":{\"data\":\"$(printf '%s' "$bindings" | base64 -w0)\"}" \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"
shots=$HOME/Pictures/Screenshots
keep=${VIMBLE_KEEP_PICTURES:-$home}
bar=${VIMBLE_XSESSION_BAR:-tray}

# The tray's bar: trayer's window, grown past its empty width once it holds the icon.
tray_geometry() {
    local id
    id=$(xdotool search --onlyvisible --class trayer | head -1) || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    ((WIDTH >= 16)) || return 1
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}
# legible NAME: a picture of the bar now (kept as tray-BAR-NAME.png); true when at least 60 of its
# pixels (an eighth of a 22-pixel icon) stand at 3:1 against the bar.
legible() {
    local shot=$keep/tray-$bar-$1.png answer
    import -window root "$home/root.png" 2>/dev/null || return 1
    convert "$home/root.png" -crop "$(tray_geometry)" +repage -define png:color-type=2 "$shot" ||
        return 1
    answer=$(python3 "$(dirname "$0")/../tools/tray-contrast.py" "$shot")
    echo "     $1: $answer" >"$home/answer"
    (($(awk '{ print $4 }' <<<"$answer") >= 60))
}

gsettings set org.gnome.desktop.interface color-scheme default
start_in_private_home "$home/app.err" --live-e2e
expect_status "starts" 0 wait_until 60 grep -q started "$home/app.err"
expect_status "the tray holds the icon" 0 wait_until 30 tray_geometry
# The tray paints the icon a moment after it grows.
nap 1
recording_written() { find "$shots" -mindepth 2 -name '*.mp4' 2>/dev/null | grep -q .; }
recording_saved() { find "$shots" -maxdepth 1 -name '*.mp4' 2>/dev/null | grep -q .; }
for scheme in default prefer-dark; do
    gsettings set org.gnome.desktop.interface color-scheme "$scheme"
    nap 1
    expect_status "idle, $scheme scheme: the icon reads on the bar" 0 legible "$scheme-idle"
    cat "$home/answer"
done
xdotool key ctrl+shift+6
expect_status "the picker holds the keyboard" 0 wait_until 30 picker_ready
xdotool key Return
expect_status "the recording writes" 0 wait_until 30 recording_written
for scheme in prefer-dark default; do
    gsettings set org.gnome.desktop.interface color-scheme "$scheme"
    nap 1
    expect_status "recording, $scheme scheme: the icon reads on the bar" 0 \
        legible "$scheme-recording"
    cat "$home/answer"
done
expect_status "recording shows another icon than idle" 1 \
    cmp -s "$keep/tray-$bar-default-idle.png" "$keep/tray-$bar-default-recording.png"
xdotool key ctrl+shift+6
expect_status "the recording is saved" 0 wait_until 60 recording_saved
kill -TERM "$app_pid"
expect_status "ends on SIGTERM" 0 ends_within 30 "$app_pid"
finish
