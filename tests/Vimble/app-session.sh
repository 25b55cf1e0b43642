#!/usr/bin/env bash
# The real vimble in a private X session with a tray host and a session bus: one instance per
# session, the tray icon and its panel, and quitting on SIGTERM/SIGINT. Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"

# What the account's own home from the password database holds where captures would go: no run
# below may change it.
account_home=$(getent passwd "$(id -u)" | cut -d: -f6)
# A home with no Pictures folder lists nothing, and must still have none at the end.
account_pictures() {
    [[ -e "$account_home/Pictures" ]] || return 0
    find "$account_home/Pictures" -printf '%p %s %T@\n' | sort
}
account_before=$(account_pictures)

# No update check reaches the network during the checks: each config home starts with an answer
# of the version feed from just now.
quiet_updates() {
    mkdir -p "$XDG_CONFIG_HOME/orlin"
    printf '{"OrlinUpdateLastAnswer":{"double":%s}}\n' "$(date +%s)" \
        >"$XDG_CONFIG_HOME/orlin/$app_id.json"
}
quiet_updates

name_owned() {
    local reply
    reply=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$app_id")
    [[ "$reply" == *"boolean true"* ]]
}
# The icon's window inside the tray host: our class at the tray's icon size.
icon_embedded() {
    local tree
    tree=$(xwininfo -root -tree)
    [[ "$tree" =~ \(\"vimble\"\ \"Vimble\"\)\ +2[24]x2[24]\+ ]]
}
panel_shown() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        ((WIDTH == 368)) && return 0
    done
    return 1
}
# start_app LOG ARGS...: runs vimble in the background, its stderr into LOG; pid in app_pid.
start_app() {
    local log=$1
    shift
    "$vimble" "$@" 2>"$log" &
    app_pid=$!
}

# No display: one sentence, exit 1.
status=0
env -u DISPLAY QT_QPA_PLATFORM= "$vimble" 2>"$home/nodisplay.err" || status=$?
expect_output "no display exits 1" "1" echo "$status"
expect_status "no display says so" 0 grep -q "no X display" "$home/nodisplay.err"

# A start owns the name, shows its icon in the tray and makes the sync folder.
start_app "$home/first.err"
first=$app_pid
expect_status "started" 0 wait_until 60 grep -q started "$home/first.err"
expect_status "owns the bus name" 0 name_owned
expect_status "sync folder with an account" 0 test -s "$XDG_DATA_HOME/$app_id/sync/account"
# The log line can come before the toolkit has sent the icon's window to the server.
ours() { xdotool search --classname vimble 2>/dev/null | head -1 | grep .; }
expect_status "a window of ours" 0 wait_until 30 ours
icon=$(ours)
expect_output "WM_CLASS" 'WM_CLASS(STRING) = "vimble", "Vimble"' xprop -id "$icon" WM_CLASS
expect_status "tray icon embedded" 0 wait_until 30 icon_embedded
# The media libraries come with the first movie, not with the program.
media_mapped() {
    grep -Eq '/(lib(avcodec|avformat|avutil|swscale|swresample)|vimble-media)\.so' "/proc/$1/maps"
}
expect_status "needs no media library" 1 grep -Eq 'NEEDED.*lib(avcodec|avformat|avutil|swscale)' \
    <(readelf -d "$vimble")
expect_status "an idle app maps no media library" 1 media_mapped "$first"
# Nor the network libraries: they come with the first update check, through the network module.
network_mapped() {
    grep -Eq '/(libQt6Network|vimble-network)\.so' "/proc/$1/maps"
}
expect_status "needs no network library" 1 grep -Eq 'NEEDED.*libQt6Network' <(readelf -d "$vimble")
expect_status "an idle app maps no network library" 1 network_mapped "$first"
# Nor the sound server's client or the sound theme's player: they come with the first microphone
# or capture sound.
sound_mapped() {
    grep -Eq '/lib(pulse|canberra)\.so' "/proc/$1/maps"
}
expect_status "needs no sound library" 1 grep -Eq 'NEEDED.*lib(pulse|canberra)' <(readelf -d "$vimble")
expect_status "an idle app maps no sound library" 1 sound_mapped "$first"
# Nor the JPEG and WebP codecs, which only those formats need.
codec_mapped() {
    grep -Eq '/lib(jpeg|webp)\.so' "/proc/$1/maps"
}
expect_status "needs no JPEG or WebP library" 1 grep -Eq 'NEEDED.*lib(jpeg|webp)' \
    <(readelf -d "$vimble")
expect_status "an idle app maps no JPEG or WebP library" 1 codec_mapped "$first"
# Nor GIO and what it brings: the desktop's settings are read by its own tool.
gio_mapped() {
    grep -Eq '/lib(gio|gobject)-2\.0\.so' "/proc/$1/maps"
}
expect_status "needs no GIO" 1 grep -Eq 'NEEDED.*lib(gio|gobject)-2' <(readelf -d "$vimble")
expect_status "an idle app maps no GIO" 1 gio_mapped "$first"

# A second launch hands over to the first and ends; the first shows its panel.
status=0
"$vimble" 2>"$home/second.err" || status=$?
expect_output "second launch was answered" "0" echo "$status"
expect_status "first shows its panel" 0 wait_until 30 panel_shown
expect_status "first still runs" 0 kill -0 "$first"
# The key goes to the panel once it has the focus; pressing it again only brings the window
# forward.
open_preferences() {
    xdotool key ctrl+comma
    sleep 0.2
    xdotool search --onlyvisible --name '^Preferences$'
}
expect_status "Ctrl+, in the panel opens the preferences" 0 wait_until 30 open_preferences

# A preview run keeps away from the bus and runs beside it.
start_app "$home/snapshot.err" --snapshot-x
snapshot=$app_pid
expect_status "preview starts" 0 wait_until 60 grep -q started "$home/snapshot.err"
expect_status "preview runs beside" 0 kill -0 "$snapshot"
kill -TERM "$snapshot"
expect_status "preview ends on SIGTERM" 0 ends_within 30 "$snapshot"

# Without a display a preview run works offscreen: it empties its own suite and leaves the app's
# defaults as they are.
defaults_dir=$XDG_CONFIG_HOME/orlin
mkdir -p "$defaults_dir"
[[ -e "$defaults_dir/$app_id.json" ]] || printf '{"seenWelcome": true}\n' >"$defaults_dir/$app_id.json"
printf '{"imageFormat": "png"}\n' >"$defaults_dir/$app_id.snapshot.json"
before=$(sha256sum <"$defaults_dir/$app_id.json")
env -u DISPLAY QT_QPA_PLATFORM= "$vimble" --snapshot-x 2>"$home/offscreen.err" &
offscreen=$!
expect_status "offscreen preview starts" 0 wait_until 60 grep -q started "$home/offscreen.err"
expect_output "app defaults untouched" "$before" sha256sum <"$defaults_dir/$app_id.json"
suite_holds_value() { [[ -e "$defaults_dir/$app_id.snapshot.json" ]] &&
    grep -q imageFormat "$defaults_dir/$app_id.snapshot.json"; }
expect_status "preview suite emptied" 1 suite_holds_value
kill -TERM "$offscreen"
expect_status "offscreen preview ends on SIGTERM" 0 ends_within 30 "$offscreen"
expect_output "offscreen preview exit 0" "0" echo "$ended_status"

# Two SIGTERMs: one orderly end, exit 0, name released.
kill -TERM "$first"
kill -TERM "$first" 2>/dev/null || true
expect_status "SIGTERM ends" 0 ends_within 30 "$first"
expect_output "exit 0" "0" echo "$ended_status"
expect_output "one shutdown" "1" grep -c "shutdown finished" "$home/first.err"
expect_status "name released" 1 name_owned

# Ctrl+C is a quit request of its own; --live- runs make no sync folder.
export XDG_DATA_HOME="$home/live-data"
start_app "$home/live.err" --live-e2e
expect_status "live run starts" 0 wait_until 60 grep -q started "$home/live.err"
expect_status "live run makes no sync folder" 1 test -e "$XDG_DATA_HOME/$app_id/sync"
kill -INT "$app_pid"
expect_status "SIGINT ends" 0 ends_within 30 "$app_pid"
expect_output "SIGINT logged" "1" grep -c "quit requested: SIGINT" "$home/live.err"
# The welcome, with defaults of its own: shown at the first launch and remembered at once, not
# again after that unless "--welcome" is given exactly; "Getting Started" in the panel reopens it
# at the step the user left.
devtool=$(dirname "$vimble")/../../tools/vimble-devtool
export XDG_CONFIG_HOME="$home/welcome-config" XDG_DATA_HOME="$home/welcome-data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
quiet_updates
welcome_shown() { xdotool search --onlyvisible --name '^Welcome to Vimble$'; }
welcome_height() {
    local id
    id=$(xdotool search --onlyvisible --name '^Welcome to Vimble$' | head -1) || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$HEIGHT"
}
welcome_gone() { ! welcome_shown >/dev/null 2>&1; }
# none_within SECONDS: no welcome shows in that time.
none_within() { ! wait_until "$1" welcome_shown; }
start_app "$home/welcome-first.err"
expect_status "first launch shows the welcome" 0 wait_until 60 welcome_shown
expect_output "seen at once" "bool true" "$devtool" defaults get app.orlin.vimble seenWelcome
# Return moves on to the second step: the page, and the window with it, grows (once the window
# has taken the first step's height).
settled() {
    local before
    before=$(welcome_height) || return 1
    sleep 0.5
    [[ "$(welcome_height)" == "$before" ]]
}
expect_status "first step settles" 0 wait_until 20 settled
first_height=$(welcome_height)
step_changed() { (($(welcome_height) > first_height)); }
# One Return, once the window has the keyboard: pressed again it could skip the second step.
welcome_active() { [[ "$(xdotool getactivewindow)" == "$(welcome_shown | head -1)" ]]; }
activate_welcome() {
    xdotool windowactivate "$(welcome_shown | head -1)"
    wait_until 2 welcome_active
}
expect_status "the welcome has the keyboard" 0 wait_until 30 activate_welcome
xdotool key Return
expect_status "Return continues" 0 wait_until 20 step_changed
expect_status "the second step settles" 0 wait_until 20 settled
second_height=$(welcome_height)
xdotool key Escape
expect_status "Escape closes it" 0 wait_until 30 welcome_gone
# The panel opens on a second launch; its Getting Started button sits second from the right of
# the footer, whose round buttons are 32 wide, 8 apart, inset 16 from the panel's edges.
# The click goes where the button is once the panel has taken its place and size.
"$vimble" 2>/dev/null || true
expect_status "panel shown" 0 wait_until 30 panel_shown
panel_settled() {
    panel_shown || return 1
    local before="$X $Y $WIDTH $HEIGHT"
    sleep 0.3
    panel_shown && [[ "$X $Y $WIDTH $HEIGHT" == "$before" ]]
}
expect_status "panel settled" 0 wait_until 30 panel_settled
xdotool mousemove --sync $((X + WIDTH - 72)) $((Y + HEIGHT - 32)) click 1
at_second_step() { [[ "$(welcome_height)" == "$second_height" ]]; }
expect_status "Getting Started reopens the step left" 0 wait_until 30 at_second_step
kill -TERM "$app_pid"
expect_status "welcome run ends" 0 ends_within 30 "$app_pid"

start_app "$home/welcome-again.err"
expect_status "relaunch starts" 0 wait_until 60 grep -q started "$home/welcome-again.err"
expect_status "relaunch shows no welcome" 0 none_within 5
kill -TERM "$app_pid"
expect_status "relaunch ends" 0 ends_within 30 "$app_pid"
for argument in --welcomex --Welcome --welcome; do
    start_app "$home/welcome$argument.err" "$argument"
    expect_status "$argument starts" 0 wait_until 60 grep -q started "$home/welcome$argument.err"
    if [[ "$argument" == --welcome ]]; then
        expect_status "$argument shows the welcome" 0 wait_until 60 welcome_shown
    else
        expect_status "$argument shows none" 0 none_within 5
    fi
    kill -TERM "$app_pid"
    expect_status "$argument ends" 0 ends_within 30 "$app_pid"
done
# Damaged defaults read as empty: the welcome shows again, and the app runs.
printf '{"seenWelcome": tr' >"$XDG_CONFIG_HOME/orlin/$app_id.json"
start_app "$home/welcome-damaged.err"
expect_status "damaged defaults show the welcome" 0 wait_until 60 welcome_shown
expect_status "damaged defaults run on" 0 kill -0 "$app_pid"
expect_status "a due update check opens the network module" 0 wait_until 30 network_mapped \
    "$app_pid"
kill -TERM "$app_pid"
expect_status "damaged defaults run ends" 0 ends_within 30 "$app_pid"

# Captures through the session, into the desktop's Pictures folder under the test's HOME (the
# account's home in the password database stays as it was, checked at the end). No sync, so that the picture format
# stays PNG.
png_size() {
    python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}
# Under their final names: a capture is written under a hidden name first, then renamed.
pictures_in() { find "$1" -name '*.png' ! -name '.*' 2>/dev/null; }
one_picture_in() { [[ $(pictures_in "$1" | wc -l) == 1 ]]; }
shown_window() { xdotool search --onlyvisible --name "^$1\$"; }
# capture_defaults [BOOKMARK]: the app's defaults for a capture run, with a stored save folder.
capture_defaults() {
    local bookmark=""
    [[ -n "${1:-}" ]] && bookmark=",\"captureFolderBookmark.v1\":{\"data\":\"$(printf '%s' "$1" | base64 -w0)\"}"
    mkdir -p "$XDG_CONFIG_HOME/orlin"
    printf '{"seenWelcome":{"bool":true},"imageFormat":{"string":"png"},%s%s}\n' \
        "\"OrlinUpdateLastAnswer\":{\"double\":$(date +%s)}" "$bookmark" \
        >"$XDG_CONFIG_HOME/orlin/$app_id.json"
}

# The desktop names a Pictures folder of its own, in the user's language; the stored save folder
# is a record naming a folder that is not the one recorded: it is not trusted, the user is told.
localised="$HOME/Bilder und Fotos été"
mkdir -p "$XDG_CONFIG_HOME" "$home/not-chosen"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_PICTURES_DIR="$HOME/Bilder und Fotos été"\n' \
    >"$XDG_CONFIG_HOME/user-dirs.dirs"
capture_defaults "{\"path\":\"$home/not-chosen\",\"device\":\"1\",\"inode\":\"2\"}"
start_app "$home/localised.err" --live-e2e
expect_status "localised run starts" 0 wait_until 60 grep -q started "$home/localised.err"
expect_status "a stored folder that is not the one recorded is noticed" 0 \
    wait_until 30 shown_window "Capture needs attention"
sleep 0.5
xdotool key ctrl+shift+3
expect_status "Ctrl+Shift+3 writes into the desktop's Pictures folder" 0 \
    wait_until 30 one_picture_in "$localised/Screenshots"
expect_output "nothing in the folder the record named" "" ls -A "$home/not-chosen"
expect_status "nor in Pictures" 1 test -e "$HOME/Pictures"
kill -TERM "$app_pid"
expect_status "localised run ends" 0 ends_within 30 "$app_pid"

# HOME alone changed: Pictures/Screenshots in it.
export HOME="$home/other-home"
mkdir -p "$HOME"
rm -f "$XDG_CONFIG_HOME/user-dirs.dirs"
capture_defaults
shots=$HOME/Pictures/Screenshots
pictures() { pictures_in "$HOME/Pictures"; }
start_app "$home/capture.err" --live-e2e
expect_status "capture run starts" 0 wait_until 60 grep -q started "$home/capture.err"
sleep 0.5
xdotool key ctrl+shift+3
expect_status "Ctrl+Shift+3 writes one picture into HOME's Pictures/Screenshots" 0 \
    wait_until 30 one_picture_in "$shots"
expect_output "of the whole screen" "1920x1080" png_size "$(pictures | head -1)"
expect_status "the shelf shows it" 0 wait_until 30 shown_window "Vimble Shelf"
expect_status "a picture maps no media library" 1 media_mapped "$app_pid"
expect_status "a PNG maps no JPEG or WebP library" 1 codec_mapped "$app_pid"
expect_output "the earlier run's folder keeps its one picture" "1" \
    echo "$(pictures_in "$localised" | wc -l)"

# The save folder a plain file: nothing written, the notice says so.
rm -rf "$shots"
touch "$shots"
xdotool key ctrl+shift+3
expect_status "an unusable folder is noticed" 0 wait_until 30 shown_window "Capture needs attention"
expect_output "no picture without a folder" "" pictures
rm -f "$shots"

# SIGTERM during an area recording ends the process only once the movie has its final name.
entries() { find "$shots" -mindepth 1 -maxdepth 1 2>/dev/null | sed 's|.*/||'; }
recording_started() { find "$shots" -mindepth 2 -name '*.mp4' 2>/dev/null | grep -q .; }
# A key sent before the picker holds the keyboard would go elsewhere; the drag's events come
# after Return's in the same queue.
xdotool key ctrl+shift+5
expect_status "the picker covers the screen and holds the keyboard" 0 wait_until 30 picker_ready
xdotool key Return
xdotool mousemove 100 100 mousedown 1 mousemove 110 110 mousemove 500 400 mouseup 1
expect_status "the recording starts" 0 wait_until 30 recording_started
expect_status "a recording opens the media module" 0 media_mapped "$app_pid"
sleep 1
kill -TERM "$app_pid"
expect_status "SIGTERM during a recording ends" 0 ends_within 60 "$app_pid"
expect_output "after the recording's publication" "0" echo "$ended_status"
final_movie() { [[ $(entries) =~ ^Screen\ Recording\ [0-9-]+\ at\ [0-9.]+\.mp4$ ]]; }
expect_status "one movie under its final name, nothing else" 0 final_movie
expect_output "the account's own Pictures folder untouched" "$account_before" account_pictures
finish
