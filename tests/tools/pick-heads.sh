#!/usr/bin/env bash
# vimble-devtool pick on two monitors (Xorg's dummy driver; needs root, as CI runs).
set -euo pipefail
if [[ -z "${VIMBLE_XSESSION:-}" ]]; then
    if ((EUID != 0)); then
        echo "skip: two-monitor sessions need root"
        exit 0
    fi
    VIMBLE_XSESSION_HEADS=1280x800,1024x768 \
        exec bash "$(dirname "$0")/../support/xsession-run" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.bash"
export QT_QPA_PLATFORM=xcb

second=$("$tool" x11 screens | sed -n 2p | cut -d' ' -f1)
out=$home/pick.out
"$tool" pick area >"$out" 2>"$home/pick.err" &
pick=$!
for _ in $(seq 1 600); do
    grep -q '^ready$' "$home/pick.err" && break
    sleep 0.05
done
xdotool mousemove 1380 100 mousedown 1 mousemove 1400 120 mousemove 1580 250 mouseup 1
wait "$pick"
expect_output "a drag on the second" "area $second 100,100,200,150" cat "$out"
finish
