#!/usr/bin/env bash
# vimble-devtool render recording-bar: the picture and where the bar's parts lie.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

part() { grep "^$1 " "$home/parts"; }

"$tool" render recording-bar "$home/bar.png" >"$home/parts"
expect_output "the parts, in order" "recording-bar grip header mode microphone note clicks countdown cancel continue" \
    bash -c "cut -d' ' -f1 '$home/parts' | tr '\n' ' ' | sed 's/ \$//'"
expect_output "controls take the width less the padding" "mode 24 392
microphone 24 392" bash -c "grep -E '^(mode|microphone) ' '$home/parts' | tr ', ' '  ' | cut -d' ' -f1,2,4"
expect_output "the grip runs along the top" "grip 0,0,440,24" part grip
expect_status "a PNG is written" 0 test -s "$home/bar.png"

"$tool" render recording-bar --width 40 --mode screen --microphone off "$home/narrow.png" \
    >"$home/parts"
expect_output "a narrow bar has controls of no width" "mode 24 0" \
    bash -c "grep '^mode ' '$home/parts' | tr ', ' '  ' | cut -d' ' -f1,2,4"
expect_status "a mode it does not know" 2 "$tool" render recording-bar --mode window "$home/x.png"
finish
