#!/usr/bin/env bash
# vimble-devtool shortcut-map prints the map built from stored entries.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

expect_output "defaults" "$(printf '%s\n' 'screen ⇧⌘3' 'area ⇧⌘4' 'window -' 'videoScreen -' 'videoArea ⇧⌘5')" \
    "$tool" shortcut-map
# A stored binding equal to another action's default is taken back by that action.
expect_output "stolen binding" "$(printf '%s\n' 'screen -' 'area ⇧⌘4' 'window -' 'videoScreen -' 'videoArea ⇧⌘5')" \
    "$tool" shortcut-map screen=23:0x300
expect_output "cleared and custom" "$(printf '%s\n' 'screen -' 'area ⇧⌘4' 'window ⌃⌥Space' 'videoScreen ⌘#10' 'videoArea ⇧⌘5')" \
    "$tool" shortcut-map screen=none window=49:0x1800 videoScreen=10:0x100
expect_status "malformed entry" 2 "$tool" shortcut-map screen=3
finish
