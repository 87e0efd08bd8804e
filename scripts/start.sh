#!/usr/bin/env bash
# Sets up, builds and starts Skyvane. Arguments are passed to the program ("-quiet").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh -DSKYVANE_BUILD_TESTS=OFF
BUILD_DIR="${SKYVANE_BUILD_DIR:-build}"

if [ "$(id -u)" -eq 0 ]; then
    # Chromium's sandbox refuses to run as root.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Skyvane on a virtual X server (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/src/app/skyvane" "$@"
fi
exec "$BUILD_DIR/src/app/skyvane" "$@"
