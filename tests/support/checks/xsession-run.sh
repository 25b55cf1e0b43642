#!/usr/bin/env bash
# The private X session: its programs keep to a home of their own, the tray host is up before the
# command starts, the command's status comes back, and nothing of the session outlives it.
set -uo pipefail
runner="$(dirname "$0")/../xsession-run"
work=$(mktemp -d "${TMPDIR:-/tmp}/vimble-xsession-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# Stands in for the user's home: the session must neither read nor write it.
user_home="$work/user"
mkdir -p "$user_home"
HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config" XDG_CACHE_HOME="$user_home/.cache" \
    XDG_DATA_HOME="$user_home/.local/share" bash "$runner" bash -c '
        # The tray host owns its selection as soon as the command runs; xdotool finds its panel.
        xdotool search --onlyvisible --class trayer >/dev/null || exit 10
        # The server by its process: under ctest -j another session may soon reuse the number.
        pgrep -x -P "$(ps -o ppid= -p $PPID | tr -d " ")" Xvfb >"$0/server-pid"
        # The command runs under dbus-run-session, a child of the runner like the X programs.
        pgrep -P "$(ps -o ppid= -p $PPID | tr -d " ")" >"$0/session-pids"
        exit 7' "$work"
status=$?
((status == 7)) || fail "command status: $status, expected 7"
left=$(find "$user_home" -mindepth 1 | head -5)
[[ -z "$left" ]] || fail "the session wrote into the user's home: $left"
if [[ -s "$work/session-pids" ]]; then
    while read -r pid; do
        if kill -0 "$pid" 2>/dev/null; then
            fail "session process $pid ($(cat /proc/"$pid"/comm 2>/dev/null)) outlived the session"
        fi
    done <"$work/session-pids"
else
    fail "no session processes seen"
fi
if [[ ! -s "$work/server-pid" ]]; then
    fail "no X server seen"
elif kill -0 "$(cat "$work/server-pid")" 2>/dev/null; then
    fail "the X server still runs"
fi

# Ended from outside (as a test timeout does): the command and all it started end with the session.
bash "$runner" bash -c 'sleep 300 & echo $! >"$0/child"; wait' "$work" 2>/dev/null &
runner_pid=$!
for _ in $(seq 1 1200); do
    [[ -s "$work/child" ]] && break
    sleep 0.05
done
session=$(pgrep -P "$runner_pid" | tr '\n' ' ')
kill -TERM "$runner_pid"
for _ in $(seq 1 200); do
    kill -0 "$runner_pid" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$runner_pid" 2>/dev/null; then
    fail "the session did not end on SIGTERM"
    kill -KILL "$runner_pid"
fi
wait "$runner_pid" 2>/dev/null
for pid in $session $(cat "$work/child" 2>/dev/null); do
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "process $pid ($(cat /proc/"$pid"/comm 2>/dev/null)) outlived a terminated session"
        kill "$pid"
    fi
done

((failures == 0)) && echo "ok   xsession-run"
((failures == 0))
