#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a space in it) and checks the layout,
# the desktop entry and the AppStream file, and that the installed program finds the
# data files installed beside it. Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix="$work/install root"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for f in bin/skyvane \
    share/skyvane/data/loading.htm \
    share/skyvane/data/Channels.dat \
    share/applications/skyvane.desktop \
    share/metainfo/invalid.skyvane.Skyvane.metainfo.xml \
    share/icons/hicolor/scalable/apps/skyvane.svg \
    share/man/man1/skyvane.1.gz \
    share/doc/skyvane/copyright; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/skyvane" ] || fail "bin/skyvane is not executable"
if [ -d "$source/site" ]; then
    [ -d "$prefix/share/skyvane/site" ] || fail "the site copy is not installed"
fi
python3 - "$prefix/share/icons/hicolor" <<'PY'
import struct, sys
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    path = f"{sys.argv[1]}/{size}x{size}/apps/skyvane.png"
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    w, h = struct.unpack(">II", head[16:24])
    assert (w, h) == (size, size), f"{path} is {w}x{h}"
PY

desktop-file-validate "$prefix/share/applications/skyvane.desktop" | { grep -v ': hint: ' || true; } >"$work/validate.log"
[ ! -s "$work/validate.log" ] || fail "desktop-file-validate: $(cat "$work/validate.log")"
appstreamcli validate --no-net "$prefix/share/metainfo/invalid.skyvane.Skyvane.metainfo.xml" \
    || fail "appstreamcli validate"

# The installed program: a marker placed in the installed data folder must be copied into
# a new application folder at start-up.
echo marker >"$prefix/share/skyvane/data/installed-marker.txt"
unset SKYVANE_DATA_DIR
export SKYVANE_HOME="$work/app home"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox --disable-background-networking"
mkdir -p "$XDG_CONFIG_HOME/Skyvane"
{
    echo "[Data]"
    echo "AutoTV=0"
    echo "AutoUpdate=0"
    echo "[Endpoints]"
    # Port 9 on the loopback: refused at once, nothing leaves the machine.
    for id in vendorServer sohoServer kscVideoServer countdownServer trackingServer \
        sightingsServer scienceServer heavensAboveServer nasaPortalServer; do
        echo "$id=http://127.0.0.1:9"
    done
} >"$XDG_CONFIG_HOME/Skyvane/Skyvane.ini"
"$prefix/bin/skyvane" -quiet >"$work/program.log" 2>&1 &
pid=$!
for _ in $(seq 1 1200); do
    [ -f "$SKYVANE_HOME/installed-marker.txt" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -f "$SKYVANE_HOME/installed-marker.txt" ] || {
    tail -20 "$work/program.log" >&2
    fail "the installed program did not take its data from share/skyvane/data"
}
[ -f "$SKYVANE_HOME/Channels.dat" ] || fail "Channels.dat was not copied"
kill -TERM "$pid"
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end on SIGTERM"
fi
wait "$pid" || fail "the program ended with status $?"
pid=""
echo "installed layout ok"
