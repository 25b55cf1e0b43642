#!/usr/bin/env bash
# The installed vimble: `cmake --install` into a DESTDIR lays out the program, its modules, the
# launcher entry, the icon and the metadata; the entry and the metadata validate; the installed
# program runs a preview and, in a private X session, takes a capture with the hot key and records
# two seconds through the media module at its installed place. The same tree copied under a folder
# whose name is not UTF-8 still records, and its open-at-login switch stays off with a reason.
# Argument: the build tree.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
build=$1
source "$(dirname "$0")/../tools/lib.bash"
root=$home/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$home/install.log"
tool=$root/usr/bin/vimble
source "$(dirname "$0")/app-lib.bash"

for file in usr/bin/vimble usr/lib/vimble/vimble-media.so usr/lib/vimble/vimble-network.so \
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    "usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
    expect_status "installs $file" 0 test -s "$root/$file"
done
expect_status "nothing but the program in bin" 0 test "$(ls "$root/usr/bin")" == vimble
png_size() {
    python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}
for side in 16 24 32 48 64 96 128 256 512; do
    expect_output "the icon at $side" "${side}x$side" \
        png_size "$root/usr/share/icons/hicolor/${side}x$side/apps/$app_id.png"
done
entry=$root/usr/share/applications/$app_id.desktop
# Hints (two main categories, as asked for) are no fault; errors and warnings are.
validates() {
    local said
    said=$(desktop-file-validate "$1" 2>&1) && ! grep -qE ': (error|warning): ' <<<"$said"
}
expect_status "the launcher entry validates" 0 validates "$entry"
expect_status "the launcher entry names the icon" 0 grep -qx "Icon=$app_id" "$entry"
expect_status "in Utility and Graphics" 0 grep -qx 'Categories=Utility;Graphics;' "$entry"
expect_status "with startup notification" 0 grep -qx 'StartupNotify=true' "$entry"
expect_status "the metadata validates" 0 appstreamcli validate --no-net \
    "$root/usr/share/metainfo/$app_id.metainfo.xml"

# A preview run of the installed program, headless.
status=0
preview=$(env -u DISPLAY QT_QPA_PLATFORM=offscreen timeout 60 "$vimble" --snapshot-menu \
    --snapshot-file menu.png 2>"$home/preview.err") || status=$?
expect_output "a preview run ends well" "0" echo "$status"
expect_output "and writes its picture" $'\x89PNG' head -c 4 "$preview"

if ! private_home_possible; then
    echo "skip normal runs: no mount namespace for a private home"
    finish
    exit 0
fi
mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"imageFormat":{"string":"png"},%s}\n' \
    "\"OrlinUpdateLastAnswer\":{\"double\":$(date +%s)}" >"$XDG_CONFIG_HOME/orlin/$app_id.json"
# Under their final names: a capture is written under a hidden name first, then renamed; a
# recording lands under a provisional "Vimble ..." name, then is renamed by the store.
pictures() { find "$HOME" -name '*.png' ! -name '.*' ! -path '*/.*' 2>/dev/null; }
movies() { find "$HOME" -name '*.mp4' ! -name '.*' ! -name 'Vimble *' ! -path '*/.*' 2>/dev/null; }
# A segment: a movie not yet under its final name.
all_movies() { find "$HOME" -name '*.mp4' 2>/dev/null; }
count_is() { [[ $("$1" | wc -l) == "$2" ]]; }
at_least() { (($("$1" | wc -l) >= $2)); }
module_mapped_from() {
    grep -qF "$1/usr/lib/vimble/vimble-media.so" "/proc/$app_pid/maps"
}
duration() {
    ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$1"
}
# record_with LABEL: with the running app, one capture with Ctrl+Shift+3, then an area recorded
# for two seconds (Ctrl+Shift+5, the picker, Return for the area mode, a drag; the same keys
# stop it).
record_with() {
    local label=$1 pictures_before movies_before
    pictures_before=$(pictures | wc -l)
    movies_before=$(movies | wc -l)
    sleep 0.5
    xdotool key ctrl+shift+3
    expect_status "$label: Ctrl+Shift+3 writes one picture" 0 wait_until 30 count_is pictures \
        $((pictures_before + 1))
    xdotool key ctrl+shift+5
    expect_status "$label: the picker holds the keyboard" 0 wait_until 30 picker_ready
    xdotool key Return
    xdotool mousemove 100 100 mousedown 1 mousemove 110 110 mousemove 500 400 mouseup 1
    expect_status "$label: the recording starts" 0 wait_until 30 at_least all_movies \
        $((movies_before + 1))
    sleep 2
    xdotool key ctrl+shift+5
    expect_status "$label: the movie is saved" 0 wait_until 60 count_is movies \
        $((movies_before + 1))
    local movie
    movie=$(find "$HOME" -name '*.mp4' ! -name '.*' ! -name 'Vimble *' ! -path '*/.*' \
        -printf '%T@ %p\n' |
        sort -n | tail -1 | cut -d' ' -f2-)
    expect_status "$label: about two seconds long" 0 python3 -c \
        'import sys; sys.exit(0 if 1.5 <= float(sys.argv[1]) <= 6 else 1)' "$(duration "$movie")"
}

# switch_login_on: the open-at-login switch of the preferences, the first control of their first
# pane, opened from the panel (a second launch opens it) with Ctrl+comma.
autostart=$XDG_CONFIG_HOME/autostart/$app_id.desktop
preferences_shown() { xdotool search --onlyvisible --name '^Preferences$'; }
open_preferences() {
    "$vimble" 2>/dev/null || true
    sleep 0.5
    xdotool key ctrl+comma
    wait_until 5 preferences_shown
}
switch_login_on() {
    wait_until 30 open_preferences || return 1
    sleep 0.5
    xdotool key Tab space
}

start_in_private_home "$home/installed.err" --live-e2e
expect_status "the installed program starts" 0 wait_until 60 grep -q started "$home/installed.err"
record_with installed
expect_status "the media module comes from its installed place" 0 module_mapped_from "$root"
expect_status "the preferences' login switch is pressed" 0 switch_login_on
expect_status "open at login writes an entry" 0 wait_until 10 test -s "$autostart"
expect_output "that starts the installed program" "Exec=\"$root/usr/bin/vimble\"" \
    grep '^Exec=' "$autostart"
rm -f "$autostart"
kill -TERM "$app_pid"
expect_status "the installed program ends" 0 ends_within 60 "$app_pid"

# The same tree under a folder whose name is not UTF-8.
odd=$home/$'caf\xe9'
mkdir -p "$odd"
# Links where they can be: the program is large.
cp -al "$root/usr" "$odd/usr" 2>/dev/null || cp -a "$root/usr" "$odd/usr"
tool=$odd/usr/bin/vimble
start_in_private_home "$home/odd.err" --live-e2e
expect_status "the program under a non-UTF-8 folder starts" 0 wait_until 60 \
    grep -q started "$home/odd.err"
record_with "under a non-UTF-8 folder"
expect_status "its media module comes from its own tree" 0 module_mapped_from "$odd"
# No entry can name that path: the switch stays off and the log says why.
expect_status "the preferences' login switch is pressed there" 0 switch_login_on
refused() { grep -q "login item change failed: .*cannot open at login" "$home/odd.err"; }
expect_status "open at login says it cannot" 0 wait_until 10 refused
expect_status "and writes no entry" 1 test -e "$autostart"
kill -TERM "$app_pid"
expect_status "the program under a non-UTF-8 folder ends" 0 ends_within 60 "$app_pid"
finish
