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

# The program itself under a folder whose name is not UTF-8: no entry can name it, so the switch
# stays off and the log says why, rather than reading on over an entry that starts nothing.
rm -f "$XDG_CONFIG_HOME/autostart"
odd=$home/$'caf\xe9'
mkdir -p "$odd"
# A link where it can be: the program is large.
ln "$tool" "$odd/vimble-devtool" 2>/dev/null || cp "$tool" "$odd/vimble-devtool"
out=$("$odd/vimble-devtool" login on 2>"$home/err")
expect_output "a program path that is not text stays off" "disabled" echo "$out"
expect_status "and writes no entry" 1 test -e "$entry"
expect_output "the log says it cannot open at login" "1" \
    grep -c "login item change failed: .*cannot open at login" "$home/err"
# Copied under a plain name it can.
mkdir -p "$home/plain"
ln "$tool" "$home/plain/vimble-devtool" 2>/dev/null || cp "$tool" "$home/plain/vimble-devtool"
expect_output "a program path that is text turns on" "enabled" \
    "$home/plain/vimble-devtool" login on
expect_output "naming the copy" "Exec=\"$home/plain/vimble-devtool\"" grep '^Exec=' "$entry"
finish
