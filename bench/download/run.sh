#!/bin/sh
# Usage: bench/download/run.sh [build folder]
set -e
build=${1:-build}
cmake --build "$build" --target bench_download
QT_QPA_PLATFORM=offscreen "$build/bench/download/bench_download"
