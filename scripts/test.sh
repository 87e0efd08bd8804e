#!/usr/bin/env bash
# Sets up, builds (warnings as errors) and runs every test headless through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
export SKYVANE_BUILD_DIR="${SKYVANE_BUILD_DIR:-build}"
scripts/setup.sh -DSKYVANE_WERROR=ON -DSKYVANE_BUILD_TESTS=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$SKYVANE_BUILD_DIR" --output-on-failure -j2 --timeout 600
