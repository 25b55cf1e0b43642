#!/usr/bin/env bash
# Every screen rendered headless twice, light and dark: each run prints its path and exits 0,
# each picture decodes with more than one colour, both runs give the same bytes, and the sizes
# the screens promise hold. Arguments: the vimble binary, the PNG facts helper.
set -euo pipefail
app=$1
facts=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VIMBLE_APP=$app VIMBLE_SNAPSHOT_HOME=$work/home
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for run in 1 2; do
    rm -rf "$work/home"
    mkdir -p "$work/home"
    bash "$root/tools/snapshot-all" "$work/run$run" >"$work/printed$run" || fail "run $run failed"
done

count=$(ls "$work/run1" | wc -l)
((count >= 70)) || fail "only $count pictures"
for file in "$work"/run1/*.png; do
    name=$(basename "$file")
    cmp -s "$file" "$work/run2/$name" || fail "$name differs between runs"
done

declare -A sizes=(
    [shelf-1-light.png]="192 128" [shelf-3-light.png]="192 368" [shelf-5-dark.png]="192 608"
    [editor-light.png]="984 640" [editor-1600-dark.png]="1600 640"
    [selection-area-black-light.png]="800 500" [welcome-short-dark.png]="560 420"
    [action-row-none-light.png]="352 76" [action-row-editing-dark.png]="352 76"
)
while read -r path width height colours; do
    name=$(basename "$path")
    if [[ "$width" == unreadable ]]; then
        fail "$name does not decode"
        continue
    fi
    ((colours > 1)) || fail "$name has one colour"
    if [[ -n "${sizes[$name]:-}" && "${sizes[$name]}" != "$width $height" ]]; then
        fail "$name is ${width}x$height, not ${sizes[$name]/ /x}"
    fi
done < <("$facts" "$work"/run1/*.png)

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "snapshot matrix: $count pictures, twice, identical"
