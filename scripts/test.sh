#!/usr/bin/env bash
# Sets up, checks the formatting, builds (warnings as errors) and runs every test headless
# through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
export SKYVANE_BUILD_DIR="${SKYVANE_BUILD_DIR:-build}"
# The benchmarks are built too, so they cannot fall behind the code they measure.
scripts/setup.sh -DSKYVANE_WERROR=ON -DSKYVANE_BUILD_TESTS=ON -DSKYVANE_BUILD_BENCH=ON

# Every C++ file under src/, tests/ and bench/ as .clang-format says; a checkout without
# git (an unpacked archive) checks every such file there is.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h'
else
    find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 -r clang-format --dry-run --Werror
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$SKYVANE_BUILD_DIR" --output-on-failure -j2 --timeout 600
