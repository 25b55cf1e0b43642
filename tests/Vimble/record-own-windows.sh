#!/usr/bin/env bash
# Our windows that open while the real vimble records the whole screen stay out of the movie: the
# menu panel (opened through Activate on the session bus) and Preferences (Ctrl+, in the panel).
# At each one's place, every frame of the movie shows the desktop's colour that lies under it.
# Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"

if ! private_home_possible; then
    echo "skip: no mount namespace for a private home"
    finish
    exit 0
fi
shots=$HOME/Pictures/Screenshots
mkdir -p "$XDG_CONFIG_HOME/orlin"
# Record screen on Ctrl+Shift+6 (key code 22), the others as they come.
bindings='["screen",{"keyCode":20,"modifiers":768},"area",{"keyCode":21,"modifiers":768},'
bindings+='"window",{"keyCode":0,"modifiers":0},"videoScreen",{"keyCode":22,"modifiers":768},'
bindings+='"videoArea",{"keyCode":23,"modifiers":768}]'
printf '{"seenWelcome":{"bool":true},"imageFormat":{"string":"png"},"countdown":{"int":0},%s}\n' \
    "\"captureShortcuts\":{\"data\":\"$(printf '%s' "$bindings" | base64 -w0)\"}" \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"
# One known colour under everything, and the pointer where none of our windows opens.
xsetroot -solid '#3a7d5c'
xdotool mousemove --sync 40 540

start_in_private_home "$home/app.err" --live-e2e
expect_status "starts" 0 wait_until 60 grep -q started "$home/app.err"

# Our visible windows as "ID X Y W H" lines.
shown() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        echo "$id $X $Y $WIDTH $HEIGHT"
    done
}
# Those shown now that were not before the recording.
newly_shown() {
    shown | while read -r id rest; do
        grep -qx "$id" <<<"$before" || echo "$id $rest"
    done
}
recording_written() { find "$shots" -mindepth 2 -name '*.mp4' 2>/dev/null | grep -q .; }
xdotool key ctrl+shift+6
expect_status "the picker holds the keyboard" 0 wait_until 30 picker_ready
xdotool key Return
expect_status "the recording writes" 0 wait_until 30 recording_written
sleep 1
# The controls bar is out of the movie from the start; the windows that follow are the check's.
before=$(shown | cut -d' ' -f1)

rects=$home/rects
: >"$rects"
# window_shown NAME TEST: waits until a new window passes TEST (given W and H), notes its place,
# and leaves it on screen for a while, so that the movie has frames of it.
window_shown() {
    local found
    found() {
        local id x y w h
        while read -r id x y w h; do
            if W=$w H=$h bash -c "$1"; then
                echo "$x $y $w $h" >>"$rects"
                return 0
            fi
        done < <(newly_shown)
        return 1
    }
    wait_until 30 found "$2" || return 1
    sleep 1.5
}
gdbus call --session --dest "$app_id" --object-path /app/orlin/vimble \
    --method "$app_id.Activate" >/dev/null
expect_status "the menu panel opens" 0 window_shown panel '((W == 368))'
open_preferences() {
    xdotool key ctrl+comma
    sleep 0.2
    xdotool search --onlyvisible --name '^Preferences$'
}
expect_status "Ctrl+, opens Preferences" 0 wait_until 30 open_preferences
# A window closing while xdotool walks the tree fails its search (BadWindow): asked again then.
preferences_rect() {
    local id geometry
    id=$(xdotool search --onlyvisible --name '^Preferences$' 2>/dev/null | head -1)
    [[ -n $id ]] && geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || return 1
    eval "$geometry"
    echo "$X $Y $WIDTH $HEIGHT" >"$home/preferences.rect"
}
wait_until 10 preferences_rect
cat "$home/preferences.rect" >>"$rects"
sleep 1.5

# The same action stops; the movie is saved under its final name.
xdotool key ctrl+shift+6
# The recording lands under a provisional "Vimble ..." name first and is then renamed.
movie() {
    find "$shots" -maxdepth 1 -name '*.mp4' ! -name '.*' ! -name 'Vimble *' 2>/dev/null |
        head -1 | grep .
}
expect_status "the movie is saved" 0 wait_until 60 movie
file=$(movie)
expect_output "both windows noted" "2" wc -l <"$rects"

# Per frame of a crop: YAVG UAVG VAVG YMIN YMAX.
frame_stats() {
    local x=$1 y=$2 w=$3 h=$4
    ffmpeg -nostdin -v error -i "$file" -vf "crop=$w:$h:$x:$y,signalstats,metadata=print:file=-" \
        -f null - | awk -F= '
            /YAVG/ { ya = $2 } /UAVG/ { ua = $2 } /VAVG/ { va = $2 } /YMIN/ { yl = $2 }
            /YMAX/ { yh = $2 } /VMAX/ { printf "%.1f %.1f %.1f %d %d\n", ya, ua, va, yl, yh }'
}
# The desktop's colour, where nothing ever opens.
read -r refy refu refv _ < <(frame_stats 16 500 16 16 | head -1)
# Inside each window's place, kept off the edges where the encoder blends with what is next to it.
bad_frames() {
    local x y w h
    while read -r x y w h; do
        x=$(((x + 8) / 2 * 2)) y=$(((y + 8) / 2 * 2)) w=$(((w - 16) / 2 * 2)) h=$(((h - 16) / 2 * 2))
        frame_stats "$x" "$y" "$w" "$h" | awk -v y="$refy" -v u="$refu" -v v="$refv" \
            -v at="$x,$y ${w}x$h" '
            function off(a, b) { return a > b ? a - b > 4 : b - a > 4 }
            off($1, y) || off($2, u) || off($3, v) || $5 - $4 > 24 { bad++ }
            END { printf "%s: %d of %d frames not the desktop\n", at, bad, NR }'
    done <"$rects"
}
report=$(bad_frames)
echo "$report"
expect_status "every frame shows the desktop where our windows were" 1 grep -qv ' 0 of ' \
    <<<"$report"
expect_status "the movie has frames" 1 grep -q ' of 0 frames' <<<"$report"

kill -TERM "$app_pid"
expect_status "ends on SIGTERM" 0 ends_within 60 "$app_pid"
finish
