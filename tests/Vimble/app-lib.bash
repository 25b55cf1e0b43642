# Helpers for the checks that drive the real vimble under xsession-run; sourced after
# ../tools/lib.bash, which sets $tool (the binary), $home, the private XDG folders and the waits.

vimble=$tool
app_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The devtool of the same build, for pictures of the screen and settings.
devtool=$(dirname "$vimble")/../../tools/vimble-devtool
export QT_QPA_PLATFORM=xcb
app_id=app.orlin.vimble

# The app saves into the desktop's Pictures folder, which follows HOME and the XDG folders that
# ../tools/lib.bash made for the check: nothing lands in a real home, and any user can run them.
private_home_possible() { true; }

# start_in_private_home LOG ARGS...: starts the binary with the test's home, its standard error
# in LOG; its process in app_pid.
start_in_private_home() {
    local log=$1
    shift
    "$tool" "$@" 2>"$log" &
    app_pid=$!
}

# The area picker covers the 1920 × 1080 screen and holds the keyboard: a key sent before then
# would go elsewhere.
picker_ready() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        ((WIDTH == 1920 && HEIGHT == 1080)) &&
            python3 "$app_lib_dir/../tools/keyboard-held.py" && return 0
    done
    return 1
}

# geometry ID: the window's place on the screen and size in X, Y, WIDTH and HEIGHT (xwininfo's
# absolute corner: xdotool counts the window manager's frame in twice).
geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}

# grab X Y W H: a picture of that part of the screen, taken by the devtool (another client, so the
# app's windows are in it); prints the file's path.
grab() {
    local folder
    display=${display:-$("$devtool" x11 screens | head -n1 | cut -d' ' -f1)}
    folder=$(mktemp -d "$home/grab-XXXXXX")
    "$devtool" capture area --display "$display" --rect "$1,$2,$3,$4" --folder "$folder" \
        --prefix G --start 1 >/dev/null
    echo "$folder/G 00001.png"
}

# The menu panel's geometry as X, Y, WIDTH and HEIGHT: our one visible window 368 wide.
panel_geometry() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        ((WIDTH == 368)) && return 0
    done
    return 1
}
panel_shown() { panel_geometry; }
panel_gone() { ! panel_geometry; }
panel_height() { panel_geometry && echo "$HEIGHT"; }
# A second launch asks the running one to open its panel.
activate() {
    "$vimble" 2>/dev/null || true
    wait_until 30 panel_shown
}
# The panel keeps one height for a moment: it has taken the content's size.
settled_height() {
    local before
    before=$(panel_height) || return 1
    sleep 0.3
    [[ "$(panel_height)" == "$before" ]] && echo "$before"
}

# The area overlay covers the screen once it is ready for the drag.
overlay_shown() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        geometry "$id"
        ((WIDTH == 1920 && HEIGHT == 1080)) && return 0
    done
    return 1
}
# The pictures in $shots under their final names: a capture is written under a hidden name first,
# then renamed.
pictures() { find "$shots" -name '*.png' ! -name '.*' 2>/dev/null; }
one_picture() { [[ $(pictures | wc -l) == 1 ]]; }

# The shelf's window, and the shelf keeping its place for a moment (the window manager has placed
# it), its geometry then in X, Y, WIDTH and HEIGHT.
shelf_shown() { xdotool search --onlyvisible --name '^Vimble Shelf$'; }
shelf_settled() {
    geometry "$(shelf_shown | head -1)"
    local before="$X $Y $WIDTH $HEIGHT"
    sleep 0.3
    geometry "$(shelf_shown | head -1)"
    [[ "$X $Y $WIDTH $HEIGHT" == "$before" ]]
}

# The editor's window of the capture named $capture_name (its title).
editor_window() { xdotool search --onlyvisible --name "^${capture_name//./[.]}\$"; }
editor_gone() { ! editor_window >/dev/null 2>&1; }
editor_active() { [[ "$(xdotool getactivewindow)" == "$(editor_window | head -1)" ]]; }

# Ctrl+, opens the preferences window; prints its id.
open_preferences() {
    xdotool key ctrl+comma
    sleep 0.2
    xdotool search --onlyvisible --name '^Preferences$'
}
