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
        nap 0.05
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
        nap 0.05
    done
done
other_id=$(xdotool search --classname '^other$' | head -1)
settings_id=$(xdotool search --classname '^gnome-control-center$' | head -1)
xdotool windowactivate --sync "$other_id"

"$tool" system-shortcuts watch --timeout 600 >"$out/watch.txt" &
watcher=$!
# Its first line, the window in front, marks it started (a slow start would see the settings in
# front already).
wait_for_line "$out/watch.txt" '^[0-9]+ front ' || true
xdotool windowactivate --sync "$settings_id"
for _ in $(seq 1 600); do
    (($(read_times "$out/watch.txt" | wc -l) >= 3)) && break
    sleep 0.1
done
if (($(read_times "$out/watch.txt" | wc -l) >= 3)) &&
    read_times "$out/watch.txt" | awk 'NR > 1 && $1 - prev < 1500 {exit 1} {prev = $1}'; then
    echo "ok   settings in front polls about every 2 s"
else
    echo "FAIL settings in front polls: $(tr '\n' ' ' <"$out/watch.txt")"
    failures=$((failures + 1))
fi

xdotool windowactivate --sync "$other_id"
wait_for_line "$out/watch.txt" '^[0-9]+ front other$' || true
sleep 4.5
# Reads after the settings left the front: one at once, then none.
# The watcher may start with no window in front ("-"); only a front after the settings counts as leaving.
reads_after=$(awk '$2 == "front" {if ($3 == "gnome-control-center") was = 1; else if (was && !seen) seen = 1}
    $2 == "read" && seen {n++} END {print n + 0}' "$out/watch.txt")
if [[ "$reads_after" == 1 ]]; then
    echo "ok   leaving the settings reads once and stops"
else
    echo "FAIL leaving the settings: $reads_after reads: $(tr '\n' ' ' <"$out/watch.txt")"
    failures=$((failures + 1))
fi
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true

# The application's wiring: with the settings in front, a key the desktop takes shows as a clash.
gsettings set org.gnome.shell.keybindings show-screenshot-ui "['Print']"
"$tool" shortcuts run --timeout 600 >"$out/run.txt" &
runner=$!
wait_for_line "$out/run.txt" '^system-conflicts -$' || true
xdotool windowactivate --sync "$settings_id"
sleep 0.5
gsettings set org.gnome.shell.keybindings show-screenshot-ui "['<Primary><Shift>4']"
if wait_for_line "$out/run.txt" '^system-conflicts area$'; then
    echo "ok   a key taken while the settings are in front shows as a clash"
else
    echo "FAIL no clash shown: $(cat "$out/run.txt")"
    failures=$((failures + 1))
fi
kill "$runner" "$other" "$settings" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
finish
