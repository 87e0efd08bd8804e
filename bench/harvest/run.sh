#!/bin/sh
# Usage: bench/harvest/run.sh [build folder]
set -e
build=${1:-build}
cmake --build "$build" --target bench_harvest
QT_QPA_PLATFORM=offscreen "$build/bench/harvest/bench_harvest"
