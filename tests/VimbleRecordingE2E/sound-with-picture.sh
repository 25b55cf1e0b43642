#!/usr/bin/env bash
# Sound against picture in recordings made as the application makes them (the devtool's record
# command, through the recording controller): a player flashes a window white and beeps into the
# microphone at the same instants every 2 s; 40 s of the screen and 40 s of an area, each with one
# pause in the middle, are recorded. In each movie every beep lies within ±45 ms of its flash.
# A long check: two 40 s recordings, or up to four. Waits are on conditions with generous bounds, so that a
# busy two-core machine passes. Argument: the devtool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    export VIMBLE_XSESSION_SCREEN=${VIMBLE_XSESSION_SCREEN:-800x600x24}
    exec bash "$here/../support/pulse-run" bash "$here/../support/xsession-run" bash "$0" "$@"
fi
source "$here/../tools/lib.bash"
support=$here/../support
export QT_QPA_PLATFORM=xcb
exec 3>&1

readonly stretch_s=20 limit_ms=45
# The player, clear of the pointer's corner.
flash=(200 150 160 120)
bash "$support/flash-beep" "${flash[@]}" &
player=$!
trap 'kill "$player" 2>/dev/null; rm -rf "$home"' EXIT
xdotool mousemove 5 5
ready() { xdotool search --onlyvisible --name '^flash-beep$'; }
deadline=$((SECONDS + 60))
until ready >/dev/null 2>&1; do
    ((SECONDS < deadline)) || {
        echo "FAIL the player shows no window"
        exit 1
    }
    sleep 0.1
done
sleep 1

# next_line PATTERN: reads the recorder's lines until one matches (a minute at most).
next_line() {
    local line
    while IFS= read -r -t 60 line <&"${rec[0]}"; do
        echo "$line" >>"$log"
        [[ "$line" =~ $1 ]] && return 0
    done
    return 1
}
# record NAME ARGS...: stretch_s seconds, a pause of two, stretch_s more; the movie in $movie.
record() {
    local name=$1
    shift
    mkdir -p "$home/$name"
    log=$home/$name.log
    coproc rec { "$tool" record --folder "$home/$name" --no-controls --countdown 0 --mic \
        --mic-id vmic "$@" 2>&1; }
    next_line '^state recording' || return 1
    sleep "$stretch_s"
    echo pause >&"${rec[1]}"
    next_line '^state paused' || return 1
    sleep 2
    echo resume >&"${rec[1]}"
    next_line '^state recording' || return 1
    sleep "$stretch_s"
    echo stop >&"${rec[1]}"
    next_line '^finished ' || return 1
    movie=$(sed -n 's/^finished //p' "$log")
}
# in_step NAME X,Y,W,H: the movie's flashes at that rectangle each have their beep within the
# limit; one flash or beep may lose its partner at the pause's seam.
in_step() {
    local result
    result=$(python3 "$support/av-offsets" "$movie" "$2")
    echo "$1: $(tail -1 <<<"$result")" >&3
    awk -v limit="$limit_ms" '
        /^flash/ { if ($6 > limit || -$6 > limit) { print "late: " $0; bad = 1 } }
        /^pairs/ { if ($2 < 15 || $4 > 2) { print "too few pairs: " $0; bad = 1 } }
        END { exit bad }' <<<"$result" >&3
}

# in_step_twice NAME X,Y,W,H ARGS...: records and checks; a second recording only when the first
# had a pair out of step. On a busy machine the player itself may now and then show a flash late;
# sound and picture of our own out of step fail both.
in_step_twice() {
    local name=$1 rect=$2
    shift 2
    record "$name-1" "$@" || return 1
    in_step "$name" "$rect" && return 0
    echo "$name: once more" >&3
    record "$name-2" "$@" || return 1
    in_step "$name" "$rect"
}

expect_status "screen: every beep with its flash" 0 in_step_twice screen \
    "${flash[0]},${flash[1]},${flash[2]},${flash[3]}"
# An area around the player: its place in the movie is relative to the area's corner.
expect_status "area: every beep with its flash" 0 in_step_twice area \
    "$((flash[0] - 120)),$((flash[1] - 100)),${flash[2]},${flash[3]}" --area 120,100,400,300
finish
