#!/usr/bin/env bash
# vimble-devtool shelf in a private X session (1920×1080, tray at the bottom): the panel's place
# and size, its cards' buttons, opening, showing in the file manager, trashing, dragging a copy
# out to another application, and the lifetime running out.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb
drop_target=${VIMBLE_DROP_TARGET:?}
fake_file_manager=${VIMBLE_FAKE_FILE_MANAGER:?}

# A fake xdg-open first on PATH records what the desktop was asked to open.
mkdir -p "$home/bin"
cat >"$home/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$home/opened"
SCRIPT
chmod +x "$home/bin/xdg-open"
export PATH="$home/bin:$PATH"
touch "$home/opened"
# A viewer the desktop names for pictures and movies, whatever this machine has installed. With
# the data folders below alone, the desktop names none (the MIME database stays).
mkdir -p "$home/handlers/applications" "$home/no-handlers"
cat >"$home/handlers/applications/test-viewer.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Test Viewer
Exec=true %u
MimeType=image/png;video/mp4;
ENTRY
system_data=${XDG_DATA_DIRS:-/usr/local/share/:/usr/share/}
export XDG_DATA_DIRS="$home/handlers:$system_data"
IFS=: read -r -a system_dirs <<<"$system_data"
for dir in "${system_dirs[@]}"; do
    [[ -d "$dir/mime" && ! -e "$home/no-handlers/mime" ]] && ln -s "$dir/mime" "$home/no-handlers/mime"
done

captures="$home/captures"
mkdir -p "$captures"
png() { ffmpeg -v error -y -f lavfi -i "color=c=$2:size=320x200" -frames:v 1 "$captures/$1"; }

# start ARGS...: the shelf as a coprocess.
start() {
    coproc SHELF { exec "$tool" shelf "$@" 2>>"$home/shelf.err"; }
    shelf_pid=$SHELF_PID
    exec {shelf_out}<&"${SHELF[0]}"
}
# next [SECONDS]: the shelf's next line, or nothing after the wait.
next() {
    local line=""
    read -r -t "${1:-60}" line <&"$shelf_out" || true
    printf '%s\n' "$line"
}
stop() {
    kill "$shelf_pid" 2>/dev/null || true
    wait "$shelf_pid" 2>/dev/null || true
}
# panel: the shelf window's X,Y,W,H once it is on screen with height WANTED (any when empty).
panel() {
    local id wanted=${1:-}
    for _ in $(seq 1 200); do
        id=$(xdotool search --onlyvisible --name '^Vimble Shelf$' 2>/dev/null | head -1 || true)
        if [[ -n "$id" ]]; then
            eval "$(xdotool getwindowgeometry --shell "$id")"
            if [[ -z "$wanted" || "$HEIGHT" == "$wanted" ]]; then
                echo "$X,$Y,$WIDTH,$HEIGHT"
                return
            fi
        fi
        nap 0.05
    done
    echo "none"
}
shelf_windows() { xdotool search --onlyvisible --name '^Vimble Shelf$' 2>/dev/null | wc -l; }
# The top card's box starts 12 pixels into the panel; its buttons are 24 wide, 4 apart.
top_card() { IFS=, read -r px py _ _ <<<"$(panel "$@")"; }
hover_top() { xdotool mousemove $((px + 96)) $((py + 70)); sleep 0.3; }
click_close() { hover_top; xdotool mousemove $((px + 28)) $((py + 28)) click 1; }
click_annotate() { hover_top; xdotool mousemove $((px + 108)) $((py + 28)) click 1; }
click_show() { hover_top; xdotool mousemove $((px + 136)) $((py + 28)) click 1; }
click_trash() { hover_top; xdotool mousemove $((px + 164)) $((py + 28)) click 1; }
# wait_lines FILE COUNT: until the file has that many lines (generous).
wait_lines() {
    for _ in $(seq 1 200); do
        (($(wc -l <"$1") >= $2)) && break
        nap 0.05
    done
    wc -l <"$1" | tr -d ' '
}
# The path of a file URL.
decode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(urllib.parse.urlsplit(sys.argv[1]).path))' "$1"; }
drag_folders() { find "$captures" -maxdepth 1 -name '.vimble-drag-*' | wc -l; }

read -r _ area_y _ area_h _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
area_bottom=$((area_y + area_h))

# Three captures: one window, the newest on top, in the corner of the work area.
png one.png red
png two.png green
png three.png blue
start "$captures/one.png" "$captures/two.png" "$captures/three.png"
expect_output "one shelf window, 192 × 368 in the corner" "1720,$((area_bottom - 376)),192,368" \
    panel 368
expect_output "just one window" "1" shelf_windows
top_card 368
click_close
expect_output "Close on the top card shrinks the shelf" "1720,$((area_bottom - 256)),192,248" \
    panel 248
expect_status "closing keeps the file" 0 test -f "$captures/three.png"
top_card 248
click_trash
panel 128 >/dev/null
expect_status "Trash moves the file into the trash" 0 test -f "$XDG_DATA_HOME/Trash/files/two.png"
expect_status "with its trash info" 0 test -f "$XDG_DATA_HOME/Trash/info/two.png.trashinfo"
expect_status "and out of the folder" 1 test -e "$captures/two.png"
top_card 128
click_annotate
expect_output "Annotate asks for the editor" "edit one.png" next
stop

# A name that needs encoding: opening, showing in the file manager, dragging.
name="a b%#'\"ü.png"
png "$name" yellow
start "$captures/$name"
top_card 128
xdotool mousemove $((px + 96)) $((py + 70)) click --repeat 2 --delay 80 1
expect_output "a double-click opens the file once" "1" wait_lines "$home/opened" 1
expect_output "as its URL" "$captures/$name" decode "$(tail -n1 "$home/opened")"
click_show
expect_output "with no file manager Show opens the folder" "2" wait_lines "$home/opened" 2
expect_output "the capture's folder" "$captures" decode "$(tail -n1 "$home/opened")"

coproc MANAGER { exec "$fake_file_manager" --hang; }
manager_pid=$MANAGER_PID
read -r -t 30 _ <&"${MANAGER[0]}" || true
click_show
read -r -t 30 call <&"${MANAGER[0]}" || call=""
expect_output "a file manager gets ShowItems with the encoded file" "$captures/$name" \
    decode "${call#ShowItems }"
expect_output "one that does not answer: the folder opens after the time-out" "3" \
    wait_lines "$home/opened" 3
sleep 2.5
expect_output "and only once" "3" wait_lines "$home/opened" 3
kill "$manager_pid"
wait "$manager_pid" 2>/dev/null || true
coproc MANAGER { exec "$fake_file_manager"; }
manager_pid=$MANAGER_PID
read -r -t 30 _ <&"${MANAGER[0]}" || true
click_show
read -r -t 30 call <&"${MANAGER[0]}" || call=""
expect_output "a file manager that answers shows the file" "$captures/$name" decode "${call#ShowItems }"
sleep 2.5
expect_output "and nothing else opens" "3" wait_lines "$home/opened" 3
kill "$manager_pid"
wait "$manager_pid" 2>/dev/null || true
stop

# A file manager that is not running but that the bus can start (as a desktop's usually is): it
# is started for the call and shows the file; the folder does not open beside it.
mkdir -p "$home/services"
cat >"$home/bin/activated-file-manager" <<SCRIPT
#!/bin/sh
echo \$\$ >"$home/activated.pid"
exec "$fake_file_manager" >>"$home/activated"
SCRIPT
chmod +x "$home/bin/activated-file-manager"
cat >"$home/services/file-manager.service" <<ENTRY
[D-BUS Service]
Name=org.freedesktop.FileManager1
Exec=$home/bin/activated-file-manager
ENTRY
cat >"$home/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$home</listen>
  <servicedir>$home/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
touch "$home/activated"
coproc BUS { exec dbus-daemon --config-file="$home/bus.conf" --nofork --print-address=1; }
bus_pid=$BUS_PID
read -r -t 30 bus_address <&"${BUS[0]}" || bus_address=""
DBUS_SESSION_BUS_ADDRESS=$bus_address start "$captures/$name"
top_card 128
click_show
shown() { grep -q '^ShowItems ' "$home/activated"; }
for _ in $(seq 1 200); do shown && break; nap 0.05; done
expect_output "a file manager the bus starts shows the file" "$captures/$name" \
    decode "$(grep '^ShowItems ' "$home/activated" | head -1 | cut -d' ' -f2)"
sleep 2.5
expect_output "and no folder opens beside it" "3" wait_lines "$home/opened" 3
stop
[[ -s "$home/activated.pid" ]] && kill "$(cat "$home/activated.pid")" 2>/dev/null
kill "$bus_pid"
wait "$bus_pid" 2>/dev/null || true

# No program for the type: a notice says so, and nothing is asked to open it.
XDG_DATA_DIRS="$home/no-handlers" start "$captures/$name"
top_card 128
xdotool mousemove $((px + 96)) $((py + 70)) click --repeat 2 --delay 80 1
notice() { xdotool search --onlyvisible --name '^Capture needs attention$'; }
for _ in $(seq 1 200); do notice >/dev/null 2>&1 && break; nap 0.05; done
expect_status "opening a file no program takes shows a notice" 0 notice
sleep 0.5
expect_output "and opens nothing" "3" wait_lines "$home/opened" 3
stop
start "$captures/$name"
top_card 128

# Drags: 3 pixels copy nothing; 12 pixels and on to another window hand it a copy.
cx=$((px + 96)) cy=$((py + 70))
xdotool mousemove "$cx" "$cy" mousedown 1 mousemove $((cx + 3)) "$cy" mouseup 1
sleep 0.5
expect_output "a 3-pixel drag makes no copy" "0" drag_folders
coproc TARGET { exec "$drop_target" 300 300 400 300; }
target_pid=$TARGET_PID
read -r -t 30 _ <&"${TARGET[0]}" || true
xdotool mousemove "$cx" "$cy" mousedown 1 mousemove $((cx + 12)) "$cy"
sleep 0.5
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((cx - (cx - 500) * step / 8)) $((cy - (cy - 450) * step / 8))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
read -r -t 30 dropped <&"${TARGET[0]}" || dropped=""
copy=$(decode "$dropped")
expect_output "a 12-pixel drag makes one copy" "1" drag_folders
expect_output "under the card's name" "$name" basename "$copy"
expect_output "in a drag folder of the capture's folder" "$captures" dirname "$(dirname "$copy")"
expect_status "byte for byte" 0 cmp "$copy" "$captures/$name"
kill "$target_pid"
wait "$target_pid" 2>/dev/null || true

# The capture gone before the drag: the alert, and no copy.
rm -f "$captures/$name" "$home/opened"
touch "$home/opened"
xdotool mousemove "$cx" "$cy" mousedown 1 mousemove $((cx + 12)) "$cy"
alert=""
for _ in $(seq 1 100); do
    alert=$(xdotool search --onlyvisible --name '^Capture unavailable$' 2>/dev/null | head -1 || true)
    [[ -n "$alert" ]] && break
    nap 0.05
done
xdotool mouseup 1
expect_status "a capture deleted before the drag shows the alert" 0 test -n "$alert"
expect_output "and leaves no new copy" "1" drag_folders
stop

# A movie card has no Annotate; the last card leaving ends with `empty`.
ffmpeg -v error -y -f lavfi -i testsrc=size=320x180:rate=10 -t 1 -pix_fmt yuv420p -c:v libx264 \
    "$captures/movie.mp4"
start "$captures/movie.mp4"
top_card 128
click_annotate
expect_output "Annotate has no button on a movie card" "" next 1
click_close
expect_output "closing the last card" "empty" next
wait "$shelf_pid" || true

png short.png purple
xdotool mousemove 10 10
start --lifetime 2 "$captures/short.png"
expect_output "--lifetime 2 ends with empty" "empty" next 30
wait "$shelf_pid" || true
finish
