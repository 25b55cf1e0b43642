# Helpers for devtool checks. The first script argument is the devtool binary.
tool=$1
tools_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failures=0
home=$(mktemp -d "${TMPDIR:-/tmp}/vimble-tool-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home/home" XDG_CONFIG_HOME="$home/home/.config" XDG_DATA_HOME="$home/home/.local/share"
export XDG_CACHE_HOME="$home/home/.cache" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset VIMBLE_SYNC_DIR

# expect_output NAME EXPECTED COMMAND...
expect_output() {
    local name=$1 expected=$2
    shift 2
    local actual
    actual=$("$@" 2>&1) || true
    if [[ "$actual" != "$expected" ]]; then
        echo "FAIL $name: $*"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# expect_status NAME STATUS COMMAND...
expect_status() {
    local name=$1 expected=$2
    shift 2
    local status=0
    "$@" >/dev/null 2>&1 || status=$?
    if [[ "$status" != "$expected" ]]; then
        echo "FAIL $name: exit $status, expected $expected: $*"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# pixel FILE X,Y...: the colours of those pixels of the PNG, a line each.
pixel() { python3 "$tools_lib_dir/pngpixel.py" "$@"; }

# png_size FILE: the PNG's size as WIDTHxHEIGHT.
png_size() {
    python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

# wait_until SECONDS COMMAND...: polls the command (its output dropped) until it succeeds, or
# fails after SECONDS.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# ends_within SECONDS PID: the process has ended by then; its status in ended_status.
ends_within() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$2" 2>/dev/null; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
    ended_status=0
    wait "$2" || ended_status=$?
}

# wait_for_line FILE TEXT: until the file holds the line, or a minute has passed.
wait_for_line() {
    wait_until 60 grep -qx "$2" "$1" && return 0
    echo "never came: $2" >&2
    return 1
}

# ready_within SECONDS PID FILE PATTERN: until a line of FILE matches PATTERN; fails once the
# process has ended without it or the time has passed.
ready_within() {
    local deadline=$((SECONDS + $1))
    until grep -q "$4" "$3" 2>/dev/null; do
        kill -0 "$2" 2>/dev/null || return 1
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# end_pick NAME EXPECTED: waits for the pick run in the background (its process in pick_pid, its
# output in pick_out and errors in pick_err) and compares its output with EXPECTED, a pattern.
end_pick() {
    local name=$1 expected=$2
    if ! ends_within 20 "$pick_pid"; then
        kill "$pick_pid"
        echo "FAIL $name: pick did not end"
        cat "$pick_err"
        failures=$((failures + 1))
        return
    fi
    local status=$ended_status actual
    actual=$(cat "$pick_out")
    if [[ "$status" != 0 || ! "$actual" =~ ^$expected$ ]]; then
        echo "FAIL $name: exit $status"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        cat "$pick_err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

finish() {
    ((failures == 0)) || exit 1
}
