# Helpers for the checks that drive the real vimble under xsession-run; sourced after
# ../tools/lib.bash, which sets $tool (the binary), $home and the private XDG folders.

vimble=$tool
export QT_QPA_PLATFORM=xcb
app_id=app.orlin.vimble

# wait_until SECONDS COMMAND...: polls the command until it succeeds, or fails after SECONDS.
# Every 50 ms at first, then every 100 ms: most waits end within the first few polls, and a
# command that starts programs costs a good share of a core at the faster pace.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit)) polls=0
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        if ((++polls < 10)); then
            nap 0.05
        else
            nap 0.1
        fi
    done
}

# ends_within SECONDS PID: the process has ended by then; its status in ended_status.
ends_within() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$2" 2>/dev/null; do
        ((SECONDS < deadline)) || return 1
        nap 0.05
    done
    ended_status=0
    wait "$2" || ended_status=$?
}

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
            python3 "$(dirname "${BASH_SOURCE[0]}")/../tools/keyboard-held.py" && return 0
    done
    return 1
}

# stand_in_desktop_settings: the desktop's settings for this check, its stand-in schemas alone
# (compiled into the check's home); values go where GSETTINGS_BACKEND says.
stand_in_desktop_settings() {
    export XDG_DATA_DIRS=$home/no-schemas
    export GSETTINGS_SCHEMA_DIR=$home/schemas
    mkdir -p "$GSETTINGS_SCHEMA_DIR"
    cp "$(dirname "${BASH_SOURCE[0]}")/../support/gsettings/"*.gschema.xml "$GSETTINGS_SCHEMA_DIR/"
    glib-compile-schemas "$GSETTINGS_SCHEMA_DIR"
}

# panel_id: the menu panel's window (368 pixels wide), while it shows.
panel_id() {
    local id
    for id in $(xdotool search --onlyvisible --classname vimble 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        ((WIDTH == 368)) && echo "$id" && return 0
    done
    return 1
}
panel_gone() { ! panel_id; }
# activate: launching the program again opens the running one's panel.
activate() {
    "$vimble" 2>/dev/null || true
    wait_until 30 panel_id
}
