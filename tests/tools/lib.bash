# Helpers for devtool checks. The first script argument is the devtool binary.
tool=$1
failures=0
home=$(mktemp -d "${TMPDIR:-/tmp}/vimble-tool-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home/home" XDG_CONFIG_HOME="$home/home/.config" XDG_DATA_HOME="$home/home/.local/share"
export XDG_CACHE_HOME="$home/home/.cache" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset VIMBLE_SYNC_DIR

# nap SECONDS: a pause that starts no process (a read that times out on a pipe nobody writes
# to). The checks poll a great deal, and on a small machine starting `sleep` for each poll was a
# good part of their CPU time.
mkfifo "$home/.nap"
exec {nap_fd}<>"$home/.nap"
nap() { read -rt "$1" -u "$nap_fd" _ || true; }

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

finish() {
    ((failures == 0)) || exit 1
}
