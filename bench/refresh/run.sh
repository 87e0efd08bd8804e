#!/bin/sh
# Usage: bench/refresh/run.sh [build folder]
set -e
build=${1:-build}
cmake --build "$build" --target bench_refresh
QT_QPA_PLATFORM=offscreen "$build/bench/refresh/bench_refresh"
