#!/bin/bash
# A download run of 50 new 1024x1024 images against a loopback server that waits 150 ms
# before each answer, with transfers running ahead, beside the same run with each
# transfer started only when its turn comes. Goal: at most a third of the reference.
#
#   bench/download/run.sh
#
# The conventions of bench/common.sh hold (BUILD_DIR).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

bench_build bench_download
"$BUILD_DIR/bench/download/bench_download"
