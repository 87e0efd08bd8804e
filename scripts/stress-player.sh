#!/usr/bin/env bash
# The player's stress test at full length: ROUNDS channel changes and stops (default 300)
# across refused, missing, cut-off, stalling and playing streams, with COPIES test
# programs side by side (default 2), as CI runs its tests. Each copy uses its own order.
#
#   scripts/stress-player.sh [ROUNDS] [COPIES]
#
# Builds test_player_stress in ${SKYVANE_BUILD_DIR:-build} (configured with tests on).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SKYVANE_BUILD_DIR:-build}
rounds=${1:-300}
copies=${2:-2}
cmake --build "$build" --target test_player_stress -j2 >/dev/null

export QT_QPA_PLATFORM=offscreen
export SKYVANE_DATA_DIR="$PWD/data"
export SKYVANE_STRESS_ROUNDS=$rounds
logs=$(mktemp -d)
pids=()
for i in $(seq "$copies"); do
    SKYVANE_STRESS_SEED=$((20240600 + i)) \
        "$build/tests/channels/test_player_stress" >"$logs/copy$i.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in $(seq "$copies"); do
    if wait "${pids[$((i - 1))]}"; then
        status=passed
    else
        status="FAILED (exit $?)"
        failed=1
    fi
    summary=$(grep -E "channel changes|^Totals" "$logs/copy$i.log" | sed 's/^QINFO *: [^ ]* //' | tr '\n' ' ')
    echo "copy $i: $status  $summary"
    [[ $status == passed ]] || grep -E "FAIL|Loc:" "$logs/copy$i.log" | head -20
done
if [[ $failed == 0 ]]; then
    rm -rf "$logs"
else
    echo "logs: $logs"
fi
exit $failed
