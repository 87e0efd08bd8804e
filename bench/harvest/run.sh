#!/bin/bash
# The 24-page link harvest against a loopback server that waits 150 ms before each
# answer, beside the same 24 fetches made one after another. Goal: at most a quarter of
# the reference.
#
#   bench/harvest/run.sh
#
# The conventions of bench/common.sh hold (BUILD_DIR).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

bench_build bench_harvest
"$BUILD_DIR/bench/harvest/bench_harvest"
