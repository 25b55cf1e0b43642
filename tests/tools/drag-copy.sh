#!/usr/bin/env bash
# vimble-devtool drag-copy prints the copy in its hidden folder and stays until it is removed.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

work=$home/drag
mkdir -p "$work"
{ printf '\0\0\0\040ftypisom'; head -c 5000 /dev/urandom; } >"$work/Recording.mp4"

copy=$("$tool" drag-copy "$work/Recording.mp4" --release-after 0.2 --delay 0.5)
if [[ "$copy" =~ ^$work/\.vimble-drag-[0-9A-F-]{36}/Recording\.mp4$ ]]; then
    echo "ok   copy path"
else
    echo "FAIL copy path: $copy"
    failures=$((failures + 1))
fi
expect_output "folder removed before exit" "Recording.mp4" ls -A "$work"

# Discarded: the copy goes at once even with a long delay.
start=$SECONDS
expect_status "discarded" 0 "$tool" drag-copy "$work/Recording.mp4" --delay 600 --discard
((SECONDS - start < 60)) || { echo "FAIL discarded copy waited"; failures=$((failures + 1)); }
expect_output "nothing left" "Recording.mp4" ls -A "$work"

: >"$work/Empty.mp4"
expect_output "empty capture" "drag-copy: emptyFile" "$tool" drag-copy "$work/Empty.mp4"
finish
