#!/usr/bin/env bash
# Sets up, builds and starts Skyvane. Arguments are passed to the program ("-quiet").
#
#   scripts/start.sh --demo [-quiet]
#
# starts the local sky server (scripts/sky-server) and Skyvane pointed at it, so every tab
# works without a network. The demo keeps its settings, application folder and pictures
# in a folder of its own ($SKYVANE_DEMO_DIR, default ~/.cache/skyvane-demo), never in the
# user's; the server stops when Skyvane exits. $SKYVANE_DEMO_PORT sets its port (8177).
set -euo pipefail
cd "$(dirname "$0")/.."

DEMO=0
ARGS=()
for a in "$@"; do
    if [ "$a" = "--demo" ]; then
        DEMO=1
    else
        ARGS+=("$a")
    fi
done

scripts/setup.sh -DSKYVANE_BUILD_TESTS=OFF
BUILD_DIR="${SKYVANE_BUILD_DIR:-build}"
PROGRAM="$(pwd)/$BUILD_DIR/src/app/skyvane"

if [ "$(id -u)" -eq 0 ]; then
    # Chromium's sandbox refuses to run as root.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

run_skyvane() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found: starting Skyvane on a virtual X server (xvfb-run)."
        xvfb-run -a -s "-screen 0 1280x1024x24" "$PROGRAM" "$@"
    else
        "$PROGRAM" "$@"
    fi
}

if [ "$DEMO" -eq 0 ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found: starting Skyvane on a virtual X server (xvfb-run)."
        exec xvfb-run -a -s "-screen 0 1280x1024x24" "$PROGRAM" "${ARGS[@]}"
    fi
    exec "$PROGRAM" "${ARGS[@]}"
fi

DEMO_DIR="${SKYVANE_DEMO_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/skyvane-demo}"
PORT="${SKYVANE_DEMO_PORT:-8177}"
BASE="http://127.0.0.1:$PORT"
mkdir -p "$DEMO_DIR"/{app,config/Skyvane,data,cache,home,server,soho}
rm -f "$DEMO_DIR/server/port"

python3 scripts/sky-server --port "$PORT" --data-dir "$DEMO_DIR/server" \
    --port-file "$DEMO_DIR/server/port" &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true' EXIT
for _ in $(seq 1 150); do
    [ -s "$DEMO_DIR/server/port" ] && break
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
        echo "The sky server did not start (is port $PORT in use? set SKYVANE_DEMO_PORT)." >&2
        exit 1
    fi
    sleep 0.1
done
[ -s "$DEMO_DIR/server/port" ] || { echo "The sky server did not answer." >&2; exit 1; }

# Every endpoint points at the server (rewritten at each start, the port may have
# changed); the solar pictures go to the demo folder.
python3 - "$DEMO_DIR/config/Skyvane/Skyvane.ini" "$BASE" "$DEMO_DIR/soho/" <<'PY'
import os, sys
path, base, soho = sys.argv[1:4]
ids = ["vendorServer", "sohoServer", "kscVideoServer", "countdownServer", "trackingServer",
       "sightingsServer", "scienceServer", "heavensAboveServer", "nasaPortalServer"]
lines, section = [], None
if os.path.exists(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f.read().splitlines():
            s = line.strip()
            if s.startswith("[") and s.endswith("]"):
                section = s[1:-1]
            if section != "Endpoints":
                lines.append(line)
else:
    lines = ["[Data]", "SohoSavePath=" + soho]
while lines and not lines[-1].strip():
    lines.pop()
lines += ["", "[Endpoints]"] + ["%s=%s" % (i, base) for i in ids]
tmp = path + ".tmp"
with open(tmp, "w", encoding="utf-8", errors="surrogateescape") as f:
    f.write("\n".join(lines) + "\n")
os.replace(tmp, path)
PY

# The demo's channel and site lists name the server's streams and pictures: fetched
# at the first start and whenever the port changed.
if [ "$(cat "$DEMO_DIR/port" 2>/dev/null || true)" != "$PORT" ]; then
    python3 - "$BASE" "$DEMO_DIR/app" <<'PY'
import sys, urllib.parse, urllib.request
base, folder = sys.argv[1:3]
for remote, local in (("channels.dat", "Channels.dat"), ("User channels.dat", "User Channels.dat"),
                      ("sites.dat", "sites.dat")):
    url = base + "/download/skyvane/" + urllib.parse.quote(remote)
    with urllib.request.urlopen(url, timeout=10) as r:
        data = r.read()
    with open(folder + "/" + local, "wb") as f:
        f.write(data)
PY
    echo "$PORT" >"$DEMO_DIR/port"
fi

echo "Skyvane demo: server $BASE, files in $DEMO_DIR"
export SKYVANE_HOME="$DEMO_DIR/app"
export XDG_CONFIG_HOME="$DEMO_DIR/config"
export XDG_DATA_HOME="$DEMO_DIR/data"
export XDG_CACHE_HOME="$DEMO_DIR/cache"
# A drive "C:" stands for the home folder, and some solar downloads go to "C:\Soho\":
# the demo gets a home folder of its own. The display and sound keep the user's keys.
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
fi
if [ -z "${PULSE_COOKIE:-}" ] && [ -f "$HOME/.config/pulse/cookie" ]; then
    export PULSE_COOKIE="$HOME/.config/pulse/cookie"
fi
export HOME="$DEMO_DIR/home"

status=0
run_skyvane "${ARGS[@]}" || status=$?
exit "$status"
