#!/bin/bash
# The collection refresh with 100 new links, with an empty save folder beside one holding
# 20 000 other JPEG files. Goal: the full folder at most 1.3 times the empty one.
#
#   bench/refresh/run.sh
#
# The conventions of bench/common.sh hold (BUILD_DIR).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

bench_build bench_refresh
"$BUILD_DIR/bench/refresh/bench_refresh"
