#!/bin/bash
# The multi-collection download dialog's run over six ticked collections of 20 new
# 1024x1024 images each, against a loopback server that waits 150 ms before each answer,
# beside the same 120 images fetched strictly one after another; and the number of link
# pages the run asks for. Goal: at most a third of the reference, 24 link-page requests.
#
#   bench/multidownload/run.sh
#
# The conventions of bench/common.sh hold (BUILD_DIR).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

bench_build bench_multidownload
"$BUILD_DIR/bench/multidownload/bench_multidownload"
