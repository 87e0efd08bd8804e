#!/bin/bash
# Runs the benchmarks from a fresh clone: builds what they need in a build folder of
# their own (configured with -DSKYVANE_BUILD_BENCH=ON), then runs each bench/NAME/run.sh
# with its defaults, one after the other. Each prints our figure beside its reference,
# measured in the same run, and the goal.
#
#   bench/run-all.sh [NAME...]    (default: every folder under bench/ with a run.sh)
#
# The conventions of bench/common.sh hold: BUILD_DIR (default <repo>/build-bench).
# Exits non-zero when a benchmark could not run to its end.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
source "$HERE/common.sh"

if (($# > 0)); then
    names=("$@")
else
    names=()
    for script in "$HERE"/*/run.sh; do
        names+=("$(basename "$(dirname "$script")")")
    done
fi
for name in "${names[@]}"; do
    [[ -x "$HERE/$name/run.sh" ]] || { echo "no benchmark named $name" >&2; exit 2; }
done

echo "Building in $BUILD_DIR ..."
bench_build all

failed=()
for name in "${names[@]}"; do
    echo
    echo "=== $name"
    if ! "$HERE/$name/run.sh"; then
        failed+=("$name")
        echo "($name did not run to its end)"
    fi
done

echo
if ((${#failed[@]} > 0)); then
    echo "Benchmarks that did not run to their end: ${failed[*]}"
    exit 1
fi
echo "All ${#names[@]} benchmarks ran: ${names[*]}"
