#!/usr/bin/env bash
# vimble-devtool prefs: the preferences store over two machines' defaults and one sync folder.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

export VIMBLE_SYNC_DIR="$home/sync"
first="$home/first" second="$home/second"
mkdir -p "$first" "$second"
on() {
    local config=$1
    shift
    XDG_CONFIG_HOME="$config" "$tool" "$@"
}

expect_output "defaults read" "true" on "$first" prefs get showClicks
expect_output "default preview" "00001.webp" on "$first" prefs preview

# The second machine watches while the first changes a synced key.
watch_out="$home/watch.out" watch_err="$home/watch.err"
on "$second" prefs watch showClicks --timeout 20 >"$watch_out" 2>"$watch_err" &
watcher=$!
for _ in $(seq 100); do
    grep -q watching "$watch_err" 2>/dev/null && break
    sleep 0.1
done
on "$first" prefs set showClicks false
for _ in $(seq 100); do
    grep -q . "$watch_out" && break
    sleep 0.1
done
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
expect_output "outside change printed" "showClicks=false" cat "$watch_out"
expect_status "watcher wrote no plain key" 1 \
    env XDG_CONFIG_HOME="$second" "$tool" defaults get app.orlin.vimble showClicks
expect_output "record kept on the watcher" "false" on "$second" prefs get showClicks

# A prefix is stored as typed and named by its cleaned form.
on "$first" prefs set filePrefix '../../x'
expect_output "prefix stored as typed" "../../x" on "$first" prefs get filePrefix
expect_output "preview is a plain name" "x 00001.webp" on "$first" prefs preview
on "$first" prefs set imageFormat jpeg
on "$first" prefs set nextNumber 41
expect_output "preview follows format and number" "x 00041.jpg" on "$first" prefs preview
expect_output "synced format reaches the other machine" "jpeg" on "$second" prefs get imageFormat
expect_output "next number stays local" "1" on "$second" prefs get nextNumber

# Stored values are validated on reading.
on "$first" prefs set countdown 4
expect_output "countdown outside the choices" "0" on "$first" prefs get countdown
XDG_CONFIG_HOME="$first" "$tool" defaults set app.orlin.vimble nextNumber string abc
expect_output "bad next number" "1" on "$first" prefs get nextNumber

expect_status "unknown key" 2 on "$first" prefs get colour
expect_status "bad format" 2 on "$first" prefs set imageFormat gif
expect_status "bad boolean" 2 on "$first" prefs set numbered yes
expect_status "watch without timeout" 2 on "$first" prefs watch showClicks
finish
