#!/usr/bin/env bash
# vimble-devtool sanitize prints the cleaned prefix between brackets.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

expect_output "example" "[MyShots]" "$tool" sanitize ". My:Shots"
expect_output "trailing space kept" "[Trip ]" "$tool" sanitize "Trip "
expect_output "traversal" "[x]" "$tool" sanitize "../../x"
expect_output "absolute" "[etcx]" "$tool" sanitize "/etc/x"
expect_output "lone dot" "[]" "$tool" sanitize "."
expect_output "zero width space" "[hidden]" "$tool" sanitize $'\u200b.hidden'
expect_output "control" "[ab]" "$tool" sanitize $'a\x01b'
expect_status "no argument" 2 "$tool" sanitize
finish
