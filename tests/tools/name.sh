#!/usr/bin/env bash
# vimble-devtool name prints the capture file name, or the naming error.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

expect_output "counter first" "00001.png" "$tool" name --scheme counter --prefix "" --start 0 --attempt 0 --type png
expect_output "counter attempt" "Shot 00043.jpg" "$tool" name --scheme counter --prefix Shot --start 41 --attempt 2 --type jpeg
expect_output "counter joined" "Shot-00009.webp" "$tool" name --scheme counter --prefix Shot- --start 7 --attempt 2 --type webp
expect_output "counter wide" "Trip 123456.mp4" "$tool" name --scheme counter --prefix Trip --start 123456 --attempt 0 --type mp4
expect_output "counter largest" "18446744073709551615.png" \
    "$tool" name --scheme counter --start 18446744073709551614 --attempt 1 --type png
expect_output "counter exhausted" "error: exhausted" \
    "$tool" name --scheme counter --start 18446744073709551615 --attempt 1 --type png
expect_output "counter hostile prefix" "error: invalidPrefix" \
    "$tool" name --scheme counter --prefix ../x --start 1 --attempt 0 --type png
expect_status "error status" 1 "$tool" name --scheme counter --prefix ../x --type png

at=(--scheme timestamp --time 2024-03-07T13:05:09Z --tz Europe/Berlin)
expect_output "timestamp" "Screenshot 2024-03-07 at 14.05.09.png" "$tool" name "${at[@]}" --type png
expect_output "timestamp retry" "Screenshot 2024-03-07 at 14.05.09 2.png" "$tool" name "${at[@]}" --type png --attempt 1
expect_output "timestamp recording" "Screen Recording 2024-03-07 at 14.05.09.mp4" "$tool" name "${at[@]}" --type mp4
expect_output "timestamp words" "Shot 2024-03-07 um 14.05.09.jpg" \
    "$tool" name "${at[@]}" --type jpeg --screenshot-word Shot --recording-word Rec --connector um
expect_output "timestamp empty word" "error: invalidPrefix" "$tool" name "${at[@]}" --type png --screenshot-word ""
expect_output "after spring forward" "Screenshot 2024-03-31 at 03.00.00.png" \
    "$tool" name --scheme timestamp --time 2024-03-31T01:00:00Z --tz Europe/Berlin --type png

expect_status "unknown zone" 2 "$tool" name --scheme timestamp --time 2024-03-07T13:05:09Z --tz Nowhere/Atlantis
expect_status "bad time" 2 "$tool" name --scheme timestamp --time yesterday --tz UTC
expect_status "negative attempt" 2 "$tool" name --scheme counter --attempt -1
expect_status "unknown type" 2 "$tool" name --scheme counter --type gif
expect_status "unknown scheme" 2 "$tool" name --scheme random
finish
