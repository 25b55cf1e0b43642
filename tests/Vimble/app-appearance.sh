#!/usr/bin/env bash
# The real vimble on a desktop that changes its colour scheme while it runs, and on a sound server
# that takes the connection and never answers. Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"

# The desktop's settings: a stand-in schema, values in the key file the settings tool writes or in
# dconf (each run below).
stand_in_desktop_settings
# dconf's service, started by the bus, keeps its database in the check's home too.
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.UpdateActivationEnvironment \
    "dict:string:string:HOME,$HOME,XDG_CONFIG_HOME,$XDG_CONFIG_HOME,XDG_RUNTIME_DIR,$XDG_RUNTIME_DIR" \
    >/dev/null

mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"OrlinUpdateLastAnswer":{"double":%s}}\n' "$(date +%s)" \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"

preferences_id() { xdotool search --onlyvisible --name '^Preferences$' 2>/dev/null | head -1 | grep .; }
close_panel() {
    panel_id >/dev/null || return 0
    xdotool mousemove --sync 1800 1000 click 1
    wait_until 10 panel_gone
}
# lightness ID: the mean of red, green and blue at a point of the window's background, 20 px in
# from its left edge and 60 % down (between rows, away from text).
lightness() {
    local id=$1 shot
    shot=$home/shot-$id.png
    import -window "$id" "$shot" 2>/dev/null || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    python3 "$(dirname "$0")/../tools/pngpixel.py" "$shot" "6,$((HEIGHT - 6))" |
        awk '{ print int(($1 + $2 + $3) / 3) }'
}
is_dark() { local l; l=$(lightness "$1") && ((l < 80)); }
is_light() { local l; l=$(lightness "$1") && ((l > 180)); }

# follows_scheme BACKEND: the key changed through that settings back end while vimble runs.
follows_scheme() {
    export GSETTINGS_BACKEND=$1
    # No sound server for the colours.
    PULSE_SERVER=unix:/nonexistent/vimble-no-server "$vimble" --live-e2e 2>"$home/app.err" &
    app_pid=$!
    expect_status "starts with the $1 settings" 0 wait_until 60 grep -q started "$home/app.err"

    gsettings set org.gnome.desktop.interface color-scheme default
    expect_status "the panel opens" 0 activate
    expect_status "light by default" 0 is_light "$(panel_id)"
    open_preferences() {
        xdotool key ctrl+comma
        sleep 0.2
        preferences_id
    }
    expect_status "the preferences open from the panel" 0 wait_until 30 open_preferences
    close_panel || true
    preferences=$(preferences_id)
    expect_status "the preferences are light" 0 is_light "$preferences"

    gsettings set org.gnome.desktop.interface color-scheme prefer-dark
    expect_status "the open preferences repaint dark" 0 wait_until 10 is_dark "$preferences"
    expect_status "the panel opens again" 0 activate
    expect_status "the panel opened next is dark" 0 is_dark "$(panel_id)"
    close_panel || true

    gsettings set org.gnome.desktop.interface color-scheme default
    expect_status "back to the default, the preferences repaint light" 0 \
        wait_until 10 is_light "$preferences"
    expect_status "the panel opens once more" 0 activate
    expect_status "and is light" 0 is_light "$(panel_id)"
    close_panel || true
    kill -TERM "$app_pid"
    expect_status "ends on SIGTERM" 0 ends_within 30 "$app_pid"
}
follows_scheme keyfile
# dconf's: read by the settings tool, its changes heard from dconf's writer on the session bus.
follows_scheme dconf

# A sound server that accepts the connection and never says a word.
silent=$home/silent.sock
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)
time.sleep(3600)' "$silent" &
listener=$!
wait_until 10 test -S "$silent"
export PULSE_SERVER=unix:$silent

"$vimble" --live-e2e 2>"$home/silent.err" &
app_pid=$!
expect_status "starts beside a silent sound server" 0 wait_until 60 grep -q started "$home/silent.err"
# The recording options ask the silent server for its microphones when the bar is built, a moment
# after the picker shows. The program keeps answering all the while: Activate runs on its main
# thread, so a frozen event loop leaves one of these calls unanswered.
# The key may come before the program has taken it: pressed again until the picker shows.
open_picker() {
    picker_ready && return 0
    xdotool key ctrl+shift+5
    wait_until 5 picker_ready
}
expect_status "the picker opens" 0 wait_until 60 open_picker
answered() {
    dbus-send --session --print-reply --reply-timeout=1000 --dest="$app_id" "/${app_id//.//}" \
        "$app_id.Activate"
}
keeps_answering() {
    local deadline=$((SECONDS + 4))
    while ((SECONDS < deadline)); do
        answered || return 1
        sleep 0.2
    done
}
asked() { grep -q '/libpulse\.so' "/proc/$app_pid/maps"; }
expect_status "the options bar asks the sound server" 0 wait_until 30 asked
expect_status "the program keeps answering while the server is asked" 0 keeps_answering
import -window root "$home/bar.png" 2>/dev/null || true
cp "$home/bar.png" "${VIMBLE_KEEP_PICTURES:-$home}/" 2>/dev/null || true
xdotool key Escape
kill -TERM "$app_pid"
expect_status "ends on SIGTERM" 0 ends_within 30 "$app_pid"
kill "$listener" 2>/dev/null || true
[[ -n "${VIMBLE_KEEP_PICTURES:-}" ]] && cp "$home/silent.err" "$VIMBLE_KEEP_PICTURES/" || true
finish
