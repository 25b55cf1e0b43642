# The desktop of the capture benches, sourced inside an xsession-run session: a 135° gradient root
# #336699→#0b1f33 and four xterms 2×2 full of text (DejaVu Sans Mono 9; 100×30 at 1080p, 200×60
# at 4K). bench_desktop WORK_DIR sets width and height; the xterms are jobs of the caller.
bench_desktop() {
    local work=$1 columns=100 rows=30 i x y
    read -r width height < <(xdpyinfo | awk '/dimensions:/ {split($2, s, "x"); print s[1], s[2]}')
    convert -size "${width}x${height}" -define gradient:angle=135 gradient:'#336699-#0b1f33' \
        "$work/root.png"
    # display exits 1 after setting the root background.
    display -window root "$work/root.png" || true
    ((width >= 3840)) && columns=200 rows=60
    find /usr/share/doc -name copyright | head -n 400 | xargs cat >"$work/text.txt" 2>/dev/null ||
        true
    local terminals=()
    for i in 0 1 2 3; do
        x=$(((i % 2) * width / 2 + 20)) y=$(((i / 2) * height / 2 + 20))
        xterm -fa 'DejaVu Sans Mono' -fs 9 -geometry "${columns}x${rows}+${x}+${y}" \
            -e bash -c "cat '$work/text.txt'; sleep 100000" &
        terminals+=($!)
    done
    # The terminals scroll through their text for several seconds and keep the X server busy
    # meanwhile: measure only once they have used no CPU for a whole second (at most a minute).
    local before after deadline=$((SECONDS + 60))
    sleep 1
    before=$(bench_ticks "${terminals[@]}")
    while sleep 1; do
        after=$(bench_ticks "${terminals[@]}")
        [[ "$after" == "$before" ]] && break
        ((SECONDS < deadline)) || break
        before=$after
    done
}

# CPU ticks (utime + stime) of the given processes together.
bench_ticks() {
    local pid
    for pid in "$@"; do
        awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0
    done | awk '{sum += $1} END {print sum}'
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
