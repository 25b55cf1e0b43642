#!/usr/bin/env bash
# Snapshot runs seen from outside, headless: what they print and exit with, which screen an
# option picks, and that the user's own settings stay as they were. Argument: the binary.
set -euo pipefail
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/orlin" "$home/run"
chmod 700 "$home/run"
previews=$home/.local/share/Vimble/Previews
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
snapshot() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$home" \
        XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent \
        timeout 60 "$app" "$@"
}

# The user's defaults are never read or written; the snapshot domain starts empty and holds
# what "--snapshot-expanded" wrote.
printf '{"imageFormat":{"string":"png"}}' >"$home/.config/orlin/app.orlin.vimble.json"
cp "$home/.config/orlin/app.orlin.vimble.json" "$home/defaults-before"
printf '{"prefix":{"string":"left over"}}' >"$home/.config/orlin/app.orlin.vimble.snapshot.json"
printed=$(snapshot --snapshot-expanded --snapshot-shelf --snapshot-file shelf.png 2>/dev/null) ||
    fail "a shelf export exited $?"
[[ "$printed" == "$previews/shelf.png" ]] || fail "printed '$printed', not the file's path"
cmp -s "$home/defaults-before" "$home/.config/orlin/app.orlin.vimble.json" ||
    fail "the user's defaults changed"
suite=$(cat "$home/.config/orlin/app.orlin.vimble.snapshot.json")
[[ "$suite" != *"left over"* ]] || fail "the snapshot domain was not emptied"
[[ "$suite" == *numbered* && "$suite" == *microphone* ]] || fail "expanded options not stored"
[[ $(stat -c %a "$previews") == 700 && $(stat -c %a "$previews/shelf.png") == 600 ]] ||
    fail "previews are not owner-only"

# Failures: the fixed sentence on standard error, exit 1, nothing written.
for name in ../x.png .x.png a.png.txt; do
    set +e
    err=$(snapshot --snapshot-shelf --snapshot-file "$name" 2>&1 >/dev/null)
    status=$?
    set -e
    ((status == 1)) || fail "$name exited $status"
    [[ "$err" == *"Vimble preview export failed."* ]] || fail "$name: no failure sentence"
done
[[ ! -e "$home/.local/share/Vimble/x.png" && ! -e "$previews/.x.png" ]] || fail "a bad name wrote"
set +e
snapshot --snapshot-shelf --snapshot-file >/dev/null 2>&1
status=$?
out=$(snapshot --snapshot-preferences --snapshot-stdout --snapshot-file ../p.png 2>"$home/err")
pstatus=$?
set -e
((status == 1)) || fail "--snapshot-file without a value exited $status"
((pstatus == 1)) || fail "a failed preferences export exited $pstatus"
[[ -z "$out" ]] || fail "a failed preferences export wrote to standard output"
grep -q "^Preview failed: invalidFilename$" "$home/err" || fail "no preferences failure line"

# Standard output carries exactly the file's bytes.
snapshot --snapshot-editor --snapshot-stdout --snapshot-file editor.png 2>/dev/null >"$home/out.png"
cmp -s "$home/out.png" "$previews/editor.png" || fail "standard output differs from the file"

# The menu is the last fallback of an export, also when presentation was asked for.
snapshot --snapshot-file menu.png >/dev/null 2>&1
snapshot --snapshot-menu --snapshot-file menu-asked.png >/dev/null 2>&1
cmp -s "$previews/menu.png" "$previews/menu-asked.png" || fail "--snapshot-menu did not export the menu"

# Nothing to export or present: the run keeps going until it is ended.
snapshot --snapshot-dark >/dev/null 2>&1 &
pid=$!
sleep 2
if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    wait "$pid" || true
else
    fail "--snapshot-dark alone did not keep running"
fi

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "snapshot runs: all checks passed"
