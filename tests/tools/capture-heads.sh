#!/usr/bin/env bash
# vimble-devtool capture on two monitors (Xorg's dummy driver; needs root, as CI runs).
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
folder=$home/shots
mkdir -p "$folder"

screens=$("$tool" x11 screens)
expect_output "two monitors" "0,0,1280,800 primary
1280,0,1024,768 -" bash -c "cut -d' ' -f2,5 <<<'$screens'"
first=$(sed -n 1p <<<"$screens" | cut -d' ' -f1)
second=$(sed -n 2p <<<"$screens" | cut -d' ' -f1)
if [[ "$first" == "$second" || "$second" == 0 ]]; then
    echo "FAIL display ids: $first $second"
    failures=$((failures + 1))
fi

expect_output "second by id" "Shot 00001.png 1024x768 scale 1" \
    "$tool" capture screen --display "$second" --folder "$folder" --prefix Shot --start 1
expect_output "area of the second" "Shot 00002.png 100x50 scale 1" \
    "$tool" capture area --display "$second" --rect 900,700,100,50 --folder "$folder" \
    --prefix Shot --start 2
xdotool mousemove 1500 300
expect_output "second under the pointer" "Shot 00003.png 1024x768 scale 1" \
    "$tool" capture screen --folder "$folder" --prefix Shot --start 3
xdotool mousemove 100 100
expect_output "first under the pointer" "Shot 00004.png 1280x800 scale 1" \
    "$tool" capture screen --folder "$folder" --prefix Shot --start 4
finish
