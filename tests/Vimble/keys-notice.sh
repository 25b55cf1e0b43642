#!/usr/bin/env bash
# The panel's notice that the desktop holds the capture keys, in the real vimble in a private X
# session: with no settings app on its PATH the notice's button is off and a click on it leaves the
# panel as it was; once a stand-in settings app is there, a click closes the panel and starts it
# with the keyboard pane. Light and dark. Argument: the binary.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/../tools/lib.bash"
source "$(dirname "$0")/app-lib.bash"

# The desktop's settings: stand-in schemas, values in the key file the settings tool writes. The
# desktop takes Ctrl+Shift+4, the area capture's key.
export GSETTINGS_BACKEND=keyfile
stand_in_desktop_settings
gsettings set org.gnome.shell.keybindings show-screenshot-ui "['<Primary><Shift>4']"
gsettings set org.gnome.desktop.interface color-scheme default

mkdir -p "$XDG_CONFIG_HOME/orlin"
printf '{"seenWelcome":{"bool":true},"OrlinUpdateLastAnswer":{"double":%s}}\n' "$(date +%s)" \
    >"$XDG_CONFIG_HOME/orlin/$app_id.json"

# The program's PATH: a folder of our own first, without any folder that holds a real settings
# app. The stand-in goes into our folder later; it notes how it was started.
settings_app=gnome-control-center
bin=$home/bin
started=$home/settings-started
mkdir -p "$bin"
app_path=$bin
IFS=: read -ra path_folders <<<"$PATH"
for folder in "${path_folders[@]}"; do
    [[ -x "$folder/$settings_app" ]] || app_path+=:$folder
done
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>%q\n' "$started" >"$home/stand-in"
chmod +x "$home/stand-in"

close_panel() {
    panel_id >/dev/null || return 0
    # Away from the panel, which sits by the tray at the lower right.
    xdotool mousemove --sync 1000 200 click 1
    wait_until 10 panel_gone
}
# shoot NAME: a picture of the panel in $home/NAME.png, kept when asked.
shoot() {
    local id
    # Without a window, import would wait for one to be picked.
    id=$(panel_id) && import -window "$id" "$home/$1.png" 2>/dev/null || return 1
    if [[ -n "${VIMBLE_KEEP_PICTURES:-}" ]]; then
        cp "$home/$1.png" "$VIMBLE_KEEP_PICTURES/notice-$1.png"
    fi
}
# lightness: the mean of red, green and blue of the panel's background near its lower left.
lightness() {
    local id
    id=$(panel_id) && import -window "$id" "$home/scheme.png" 2>/dev/null || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    python3 "$(dirname "$0")/../tools/pngpixel.py" "$home/scheme.png" "6,$((HEIGHT - 6))" |
        awk '{ print int(($1 + $2 + $3) / 3) }'
}
is_dark() { local l; l=$(lightness) && ((l < 80)); }
is_light() { local l; l=$(lightness) && ((l > 180)); }
# find_button: the notice's button on the screen, in button_x and button_y. The notice is the
# panel's one orange-washed card: its rows are warmer (red less blue) than the panel's purple
# edge beside them, light or dark. Its button sits at its lower left, inside the 12 px padding.
find_button() {
    local id point
    id=$(panel_id) || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    point=$(import -window "$id" -depth 8 rgb:- 2>/dev/null | python3 -c '
import sys
width, height = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
def warmth(x, y):
    i = (y * width + x) * 3
    return data[i] - data[i + 2]
def warm(x, y):
    return warmth(x, y) - warmth(5, y) >= 12
rows = [y for y in range(height) if 2 * sum(warm(x, y) for x in range(width)) >= width]
if not rows:
    sys.exit(1)
bottom = rows[0]
while bottom + 1 in rows:
    bottom += 1
left = next(x for x in range(width) if warm(x, bottom - 20))
print(left + 12 + 8, bottom - 12 - 6)' "$WIDTH" "$HEIGHT") || return 1
    read -r button_x button_y <<<"$point"
    button_x=$((X + button_x))
    button_y=$((Y + button_y))
}
# open_notice: opens the panel and waits until its notice shows and the panel holds its size.
open_notice() {
    local before
    activate || return 1
    wait_until 10 find_button || return 1
    before=$(xdotool getwindowgeometry "$(panel_id)")
    nap 0.3
    [[ "$(xdotool getwindowgeometry "$(panel_id)")" == "$before" ]] && find_button
}
same_picture() {
    [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == 0 ]]
}

PATH=$app_path "$vimble" --live-e2e 2>"$home/app.err" &
app_pid=$!
expect_status "starts" 0 wait_until 60 grep -q started "$home/app.err"

# No settings app: the click changes nothing.
expect_status "the panel opens with the notice" 0 open_notice
shoot light-not-found || true
xdotool mousemove --sync "$button_x" "$button_y"
nap 0.2
shoot before-click || true
xdotool click 1
nap 1
expect_status "a click on the button leaves the panel open" 0 panel_id
shoot after-click || true
expect_status "and as it was" 0 same_picture "$home/before-click.png" "$home/after-click.png"
expect_output "nothing was started" "0" grep -c "could not be opened" "$home/app.err"
expect_status "a click away closes it" 0 close_panel

gsettings set org.gnome.desktop.interface color-scheme prefer-dark
expect_status "dark: the panel opens with the notice" 0 open_notice
expect_status "dark: and is dark" 0 wait_until 10 is_dark
shoot dark-not-found || true
expect_status "dark: a click away closes it" 0 close_panel

# A settings app found when the panel opens next: the click starts it with the keyboard pane.
mv "$home/stand-in" "$bin/$settings_app"
expect_status "found: the panel opens with the notice" 0 open_notice
shoot dark-found || true
xdotool mousemove --sync "$button_x" "$button_y"
nap 0.2
xdotool click 1
expect_status "the click closes the panel" 0 wait_until 10 panel_gone
expect_status "and starts the settings app" 0 wait_until 10 test -s "$started"
expect_output "with the keyboard pane" "keyboard" cat "$started"

gsettings set org.gnome.desktop.interface color-scheme default
expect_status "light: the panel opens with the notice" 0 open_notice
expect_status "light: and is light" 0 wait_until 10 is_light
shoot light-found || true
close_panel || true

kill -TERM "$app_pid"
expect_status "ends on SIGTERM" 0 ends_within 30 "$app_pid"
finish
