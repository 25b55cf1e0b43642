#!/usr/bin/env bash
# vimble-devtool location: the save folder remembered in the user defaults.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

default="$HOME/Pictures/Screenshots"
defaults="$XDG_CONFIG_HOME/orlin/app.orlin.vimble.json"

expect_output "fresh account" "$default (default)" "$tool" location show
[[ ! -e "$HOME/Pictures" ]] && echo "ok   nothing created by show" || { echo "FAIL show created a folder"; failures=$((failures + 1)); }
expect_output "acquire creates the default" "$default (unscoped)" "$tool" location acquire
[[ -d "$default" ]] && echo "ok   default folder exists" || { echo "FAIL default folder missing"; failures=$((failures + 1)); }

chosen="$home/chosen"
mkdir -p "$chosen"
expect_output "set" "$chosen (chosen)" "$tool" location set "$chosen"
expect_output "remembered" "$chosen (chosen)" "$tool" location show
expect_output "scoped lease" "$chosen (scoped)" "$tool" location acquire
grep -q captureFolderBookmark.v1 "$defaults" && echo "ok   key stored" || { echo "FAIL key not stored"; failures=$((failures + 1)); }

expect_output "default spelled differently" "$default (default)" \
    "$tool" location set "$HOME/Pictures/../Pictures/./Screenshots/"
grep -q captureFolderBookmark.v1 "$defaults" && { echo "FAIL key kept"; failures=$((failures + 1)); } || echo "ok   no key for the default"

"$tool" location set "$chosen" >/dev/null
rmdir "$chosen"
expect_output "deleted folder falls back" "$default (default)" "$tool" location show
grep -q captureFolderBookmark.v1 "$defaults" && { echo "FAIL key kept"; failures=$((failures + 1)); } || echo "ok   key forgotten"

expect_output "unusable folder" "Could not keep access to this folder. Choose it again." \
    "$tool" location set "$home/missing"
expect_status "unusable folder exits 1" 1 "$tool" location set "$home/missing"
mkdir -p "$chosen"
"$tool" location set "$chosen" >/dev/null
expect_output "reset" "$default (default)" "$tool" location reset
expect_status "unknown subcommand" 2 "$tool" location move
finish
