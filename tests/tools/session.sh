#!/usr/bin/env bash
# vimble-devtool session: capture actions through the capture session in a private X session,
# driven by xdotool, into the default save folder of a private home.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    VIMBLE_XSESSION_SCREEN=800x600x24 exec bash "$(dirname "$0")/../support/xsession-run" \
        bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb
folder=$HOME/Pictures/Screenshots
session_pid=
cleanup() {
    [[ -n "$session_pid" ]] && kill "$session_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

# expect_stdout NAME EXPECTED COMMAND...: like expect_output, without the command's log lines.
expect_stdout() {
    local name=$1 expected=$2
    shift 2
    local actual
    actual=$("$@" 2>/dev/null) || true
    if [[ "$actual" != "$expected" ]]; then
        echo "FAIL $name: $*"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

png_size() {
    python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

# start_session NAME ARGS...: runs session in the background until its picker says ready.
start_session() {
    local name=$1
    shift
    session_out=$home/$name.out
    session_err=$home/$name.err
    "$tool" session "$@" >"$session_out" 2>"$session_err" &
    session_pid=$!
    for _ in $(seq 1 600); do
        grep -q '^ready$' "$session_err" && return
        kill -0 "$session_pid" 2>/dev/null || break
        nap 0.05
    done
    echo "FAIL $name: the picker never got ready"
    cat "$session_err"
    failures=$((failures + 1))
}

# end_session NAME STATUS EXPECTED: waits for the session; EXPECTED is a pattern for its output.
end_session() {
    local name=$1 expected_status=$2 expected=$3 status=0
    for _ in $(seq 1 600); do
        kill -0 "$session_pid" 2>/dev/null || break
        nap 0.05
    done
    if kill -0 "$session_pid" 2>/dev/null; then
        kill "$session_pid"
        echo "FAIL $name: session did not end"
        failures=$((failures + 1))
        session_pid=
        return
    fi
    wait "$session_pid" || status=$?
    session_pid=
    local actual
    actual=$(cat "$session_out")
    if [[ "$status" != "$expected_status" || ! "$actual" =~ ^$expected$ ]]; then
        echo "FAIL $name: exit $status, expected $expected_status"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        cat "$session_err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

"$tool" prefs set imageFormat png >/dev/null
"$tool" prefs set numbered true >/dev/null
"$tool" prefs set nextNumber 7 >/dev/null

expect_stdout "screen publishes the next number" "published 00007.png" "$tool" session screen
expect_output "the whole screen" "800x600" png_size "$folder/00007.png"
expect_stdout "the number moved on" "8" "$tool" prefs get nextNumber

start_session "area" area
xdotool mousemove 100 100 mousedown 1 mousemove 110 110 mousemove 300 200 mouseup 1
end_session "area" 0 "published 00008.png"
expect_output "the dragged area" "200x100" png_size "$folder/00008.png"

start_session "escape" window
xdotool key Escape
end_session "escape" 3 ""
expect_output "Escape writes nothing" "00007.png
00008.png" ls -A "$folder"

"$tool" prefs set numbered false >/dev/null
start_session "area recording" videoArea --stop-after 2
xdotool key Return
sleep 0.3
xdotool mousemove 100 100 mousedown 1 mousemove 110 110 mousemove 300 200 mouseup 1
end_session "area recording" 0 "published Screen Recording [0-9-]+ at [0-9.]+\.mp4"
movies=$(ls -A "$folder" | grep -v '^0000[78]\.png$' || true)
expect_output "one movie under its final name, nothing else" "$(sed 's/^published //' "$home/area recording.out")" \
    echo "$movies"

mv "$folder" "$home/moved"
touch "$folder"
expect_stdout "a plain file for a folder" "message Choose a save folder before capturing. If access was removed, choose it again." \
    "$tool" session screen
expect_status "a message ends with 1" 1 "$tool" session screen
finish
