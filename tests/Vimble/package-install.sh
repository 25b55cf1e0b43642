#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package makes it from the build tree given, it
# holds the program, its modules and its desktop files, apt-get installs it with its
# dependencies, and the installed vimble runs a preview. Installs into the system: scripts/test
# runs it only as root with apt-get, and removes the package again. Argument: the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vimble-package-XXXXXX")
installed=
cleanup() {
    [[ -z "$installed" ]] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vimble >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {
    local name=$1
    shift
    if "$@" >/dev/null 2>&1; then
        echo "ok   $name"
    else
        echo "FAIL $name: $*"
        failures=$((failures + 1))
    fi
}

if dpkg-query -W -f='${Status}' vimble 2>/dev/null | grep -q 'install ok installed'; then
    echo "skip: a vimble package is installed already; this check would replace it"
    exit 0
fi
package=$(bash "$root/scripts/package" --build-dir "$build")
check "a package is made" test -s "$package"
dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
app_id=app.orlin.vimble
for file in /usr/bin/vimble /usr/lib/vimble/vimble-media.so /usr/lib/vimble/vimble-network.so \
    "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "/usr/share/icons/hicolor/48x48/apps/$app_id.png"; do
    check "it holds $file" grep -qx "$file" "$work/files"
done
check "its dependencies come from the libraries" \
    sh -c "dpkg-deb -f '$package' Depends | grep -q 'libqt6widgets6'"
check "and from what it opens at run time" \
    sh -c "dpkg-deb -f '$package' Depends | grep -q 'libpulse0'"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
check "its version is the project's" test "$(dpkg-deb -f "$package" Version)" == "$version"

installed=1
check "apt-get installs it" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends "$package"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
preview=$(env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    timeout 60 vimble --snapshot-menu --snapshot-file menu.png 2>"$work/preview.err") || true
check "the installed vimble runs --snapshot-menu" test -s "$preview"
check "from /usr/bin" test "$(command -v vimble)" == /usr/bin/vimble
((failures == 0)) || {
    cat "$work/preview.err" >&2
    exit 1
}
