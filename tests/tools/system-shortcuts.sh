#!/usr/bin/env bash
# vimble-devtool system-shortcuts: the reader on a stand-in schema, the watcher in a private X
# session with a window that names itself the desktop's settings app.
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
out=$home/out
mkdir -p "$out"

export GSETTINGS_BACKEND=keyfile
# Only our stand-in schema is ever seen: the machine's own schemas stay out of the test.
export XDG_DATA_DIRS=$home/no-schemas
expect_output "read without the schema" "unreadable" "$tool" system-shortcuts read
expect_status "read without the schema fails" 1 "$tool" system-shortcuts read

export GSETTINGS_SCHEMA_DIR=$home/schemas
mkdir -p "$GSETTINGS_SCHEMA_DIR"
cp "$(dirname "$0")/../support/gsettings/"*.gschema.xml "$GSETTINGS_SCHEMA_DIR/"
glib-compile-schemas "$GSETTINGS_SCHEMA_DIR"
expect_output "read the defaults (Print only)" "none" "$tool" system-shortcuts read
gsettings set org.gnome.shell.keybindings show-screenshot-ui "['<Primary><Shift>4', '<Super>3']"
expect_output "read what was set" "$(printf '%s\n' 20:0x1000 21:0x300)" "$tool" system-shortcuts read
expect_status "bad arguments" 2 "$tool" system-shortcuts watch --timeout x

# wait_for_line FILE PATTERN: until a line matches, or a minute has passed.
wait_for_line() {
    for _ in $(seq 1 1200); do
        grep -Eq "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}
# read_times FILE: the milliseconds of its read lines.
read_times() { awk '$2 == "read" {print $1}' "$1"; }

xmessage -name other "other" &
other=$!
xmessage -name gnome-control-center "settings" &
settings=$!
for name in other gnome-control-center; do
    for _ in $(seq 1 600); do
        xdotool search --classname "^$name\$" >/dev/null 2>&1 && break
        sleep 0.05
    done
done
other_id=$(xdotool search --classname '^other$' | head -1)
settings_id=$(xdotool search --classname '^gnome-control-center$' | head -1)
xdotool windowactivate --sync "$other_id"

"$tool" system-shortcuts watch --timeout 600 >"$out/watch.txt" &
watcher=$!
wait_for_line "$out/watch.txt" '^[0-9]+ front other$' || true
sleep 0.5
xdotool windowactivate --sync "$settings_id"
wait_for_line "$out/watch.txt" '^[0-9]+ front gnome-control-center$' || true
# Three reads of the poll.
for _ in $(seq 1 600); do
    (($(read_times "$out/watch.txt" | wc -l) >= 3)) && break
    sleep 0.05
done
front_at=$(awk '$2 == "front" && $3 == "gnome-control-center" {print $1; exit}' "$out/watch.txt")
times=$(read_times "$out/watch.txt")
if [[ -n "$front_at" ]] && (($(wc -l <<<"$times") >= 3)) &&
    awk -v start="$front_at" 'BEGIN {prev = start} {if ($1 - prev < 1500) exit 1; prev = $1}' \
        <<<"$times"; then
    echo "ok   settings in front polls about every 2 s"
else
    echo "FAIL settings in front polls: $(cat "$out/watch.txt")"
    failures=$((failures + 1))
fi

before=$(read_times "$out/watch.txt" | wc -l)
xdotool windowactivate --sync "$other_id"
wait_for_line "$out/watch.txt" '^[0-9]+ front other$' || true
sleep 4.5
after=$(read_times "$out/watch.txt" | wc -l)
# The poll may have fired once between the two counts; leaving adds one read and then none.
if ((after - before >= 1 && after - before <= 2)) && [[ "$(tail -1 "$out/watch.txt")" =~ \ read$ ]]; then
    echo "ok   leaving the settings reads once and stops"
else
    echo "FAIL leaving the settings: $(cat "$out/watch.txt")"
    failures=$((failures + 1))
fi
kill "$watcher" "$other" "$settings" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
finish
