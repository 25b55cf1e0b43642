#!/usr/bin/env bash
# scripts/setup against stand-ins for dpkg-query, apt-get, sudo and id: it installs only what is
# missing, after one update, never prompts, and goes through sudo only when not root.
set -uo pipefail
setup="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/setup"
work=$(mktemp -d "${TMPDIR:-/tmp}/vimble-setup-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

bin="$work/bin"
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
status=0
for pkg in "${@:3}"; do
    if grep -qx "$pkg" "$FAKE_INSTALLED"; then
        echo "$pkg install ok installed"
    elif [[ "$pkg" == "$FAKE_REMOVED" ]]; then
        echo "$pkg deinstall ok config-files"
    else
        echo "dpkg-query: no packages found matching $pkg" >&2
        status=1
    fi
done
exit "$status"
STUB
cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $* frontend=${DEBIAN_FRONTEND:-} uid=${FAKE_UID:-}" >>"$FAKE_LOG"
STUB
cat >"$bin/id" <<'STUB'
#!/usr/bin/env bash
echo "$FAKE_UID"
STUB
# Like sudo's default env_reset: the command sees a fresh environment.
cat >"$bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo" >>"$FAKE_LOG"
exec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_UID=0 "$@"
STUB
chmod +x "$bin"/*

wanted=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$(dirname "$setup")/packages.txt" | grep -v '^$')
first=$(head -1 <<<"$wanted")
last=$(tail -1 <<<"$wanted")

# run NAME UID INSTALLED...: runs setup with those packages installed; the log is in $work/NAME.
run() {
    local name=$1 uid=$2
    shift 2
    printf '%s\n' "$@" >"$work/$name.installed"
    : >"$work/$name"
    PATH="$bin:$PATH" FAKE_REMOVED=$last FAKE_UID=$uid FAKE_INSTALLED="$work/$name.installed" FAKE_LOG="$work/$name" \
        bash "$setup" >/dev/null 2>&1 || fail "$name: setup failed"
}

check() {
    local name=$1 expected=$2
    if [[ "$(cat "$work/$name")" != "$expected" ]]; then
        fail "$name"
        diff <(printf '%s\n' "$expected") "$work/$name"
    fi
}

mapfile -t all <<<"$wanted"
run "nothing missing" 1000 "${all[@]}"
check "nothing missing" ""

run "as root" 0 "${all[@]:1:${#all[@]}-2}"
check "as root" "apt-get update -q frontend=noninteractive uid=0
apt-get install -y -q --no-install-recommends $first $last frontend=noninteractive uid=0"

run "through sudo" 1000 "${all[@]:1}"
check "through sudo" "sudo
apt-get update -q frontend=noninteractive uid=0
sudo
apt-get install -y -q --no-install-recommends $first frontend=noninteractive uid=0"

((failures == 0)) && echo "ok   setup"
((failures == 0))
