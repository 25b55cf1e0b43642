#!/usr/bin/env bash
# vimble-devtool login: the open-at-login state in the autostart folder of $XDG_CONFIG_HOME.
set -euo pipefail
source "$(dirname "$0")/lib.bash"
entry=$XDG_CONFIG_HOME/autostart/app.orlin.vimble.desktop
program="$home/my apps/it's \$here/vimble"

expect_output "off at first" "disabled" "$tool" login status --exec "$program"
expect_output "on" "enabled" "$tool" login on --exec "$program"
expect_output "the entry names the program, quoted" \
    'Exec="'"$home"'/my apps/it'"'"'s \\$here/vimble"' grep '^Exec=' "$entry"
expect_output "another program reads off" "disabled" "$tool" login status --exec /usr/bin/other
expect_output "off" "disabled" "$tool" login off --exec "$program"
expect_status "off removes the entry" 1 test -e "$entry"

"$tool" login on --exec "$program" >/dev/null 2>&1
printf '[Desktop Entry]\nExec="%s"\nHidden=true\n' "$program" >"$entry"
expect_output "hidden reads off" "disabled" "$tool" login status --exec "$program"
head -c 100000 /dev/zero >"$entry"
expect_output "a huge file reads off" "disabled" "$tool" login status --exec "$program"
rm "$entry" && mkdir "$entry"
expect_output "a folder reads off" "disabled" "$tool" login status --exec "$program"
rmdir "$entry" "$XDG_CONFIG_HOME/autostart" && touch "$XDG_CONFIG_HOME/autostart"
out=$("$tool" login on --exec "$program" 2>"$home/err")
expect_output "a file for the folder stays off" "disabled" echo "$out"
expect_output "and logs once" "1" grep -c "login item change failed: " "$home/err"
out=$("$tool" login on --exec "$(printf '/opt/a\nb')" 2>/dev/null)
expect_output "a control character is refused" "disabled" echo "$out"
expect_status "bad option" 2 "$tool" login on --program x
finish
