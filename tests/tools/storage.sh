#!/usr/bin/env bash
# vimble-devtool defaults and kv: typed values in a defaults domain, values in the sync folder.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

"$tool" defaults set app.orlin.vimble count int 42
"$tool" defaults set app.orlin.vimble ratio double 0.25
expect_output "integer kept" "int 42" "$tool" defaults get app.orlin.vimble count
expect_output "double kept" "double 0.25" "$tool" defaults get app.orlin.vimble ratio
expect_status "missing key" 1 "$tool" defaults get app.orlin.vimble nothing
expect_status "unknown type" 2 "$tool" defaults set app.orlin.vimble count integer 1
expect_status "not an integer" 2 "$tool" defaults set app.orlin.vimble count int 4x
expect_status "domain outside the folder" 2 "$tool" defaults get ../escape count

# A config folder that is a link (dotfiles) is followed; a write that cannot be made fails.
mkdir -p "$home/dotfiles/orlin" "$home/linked"
ln -s "$home/dotfiles/orlin" "$home/linked/orlin"
XDG_CONFIG_HOME="$home/linked" "$tool" defaults set app.orlin.vimble count int 7
expect_output "linked folder kept" "int 7" \
    env XDG_CONFIG_HOME="$home/linked" "$tool" defaults get app.orlin.vimble count
XDG_CONFIG_HOME="$home/linked" "$tool" prefs set showClicks false
expect_output "prefs through the link" "false" \
    env XDG_CONFIG_HOME="$home/linked" "$tool" prefs get showClicks
touch "$home/blocked"
expect_status "defaults write refused" 1 \
    env XDG_CONFIG_HOME="$home/blocked" "$tool" defaults set app.orlin.vimble count int 1
expect_status "prefs write refused" 1 \
    env XDG_CONFIG_HOME="$home/blocked" "$tool" prefs set showClicks false

export VIMBLE_SYNC_DIR="$home/sync"
"$tool" kv set greeting "hello world"
expect_output "value read back" "hello world" "$tool" kv get greeting
"$tool" kv remove greeting
expect_status "removed" 1 "$tool" kv get greeting
expect_output "quota refusal" "change reason=2 keys=big" \
    env VIMBLE_SYNC_QUOTA_BYTES=300 "$tool" kv set big "$(printf 'x%.0s' {1..400})"
expect_status "watch without timeout" 2 "$tool" kv watch
finish
