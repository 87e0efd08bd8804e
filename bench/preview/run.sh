#!/bin/bash
# A refresh of the preview wall's eight stills against a loopback server that waits 150 ms
# before each answer, beside the same eight stills fetched, stored and shown one after
# another. Goal: at most a third of the reference.
#
#   bench/preview/run.sh [ROUNDS]     (default 5; the median of each is printed)
#
# The conventions of bench/common.sh hold (BUILD_DIR).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

bench_build bench_preview
"$BUILD_DIR/bench/preview/bench_preview" "${1:-5}"
