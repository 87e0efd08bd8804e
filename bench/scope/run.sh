#!/bin/bash
# The main window's 25 ms screen tick: CPU time of one tick (starfield frame, small scope
# and meter; and with the large scope window open 1920 pixels wide), at the design size
# and maximised, median over TICKS ticks, beside the 25 ms period and the goals (1 ms, and
# 2 ms with the large scope). Then the program's CPU share of one core with the starfield
# running on its timer, beside a bare 25 ms timer in the same run (goal 5 %).
#
#   bench/scope/run.sh [TICKS] [SECONDS]
#
# The conventions of bench/common.sh hold (BUILD_DIR); SCOPEBENCH may name an already built
# skyvane_scopebench instead. Drawn off screen unless QT_QPA_PLATFORM says otherwise.
set -euo pipefail

TICKS=${1:-2000}
SECONDS_IDLE=${2:-20}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

if [[ -z "${SCOPEBENCH:-}" ]]; then
    bench_build skyvane_scopebench
    SCOPEBENCH=$BUILD_DIR/bench/scope/skyvane_scopebench
fi

TICK=$("$SCOPEBENCH" tick "$TICKS" 2>/dev/null)
IDLE=$("$SCOPEBENCH" idle "$SECONDS_IDLE" 2>/dev/null)

row() { echo "$TICK" | awk -v s="$1" '$2 == s { print $3, $4, $5 }'; }
printf 'Screen tick, CPU ms per tick, median of %d ticks (%s)\n' "$TICKS" "$QT_QPA_PLATFORM"
printf '%-34s %8s %12s %8s %8s %6s\n' setup drawing "+paint" "p95" period goal
for setup in design design+large maximised maximised+large; do
    read -r draw total p95 <<<"$(row "$setup")"
    case $setup in design) goal=1 ;; design+large) goal=2 ;; *) goal=- ;; esac
    printf '%-34s %8.3f %12.3f %8.3f %8s %6s\n' "$setup" "$draw" "$total" "$p95" 25 "$goal"
done
read -r _ stars bare <<<"$IDLE"
echo
printf 'CPU of one core over %d s, 25 ms timer          %8s %6s\n' "$SECONDS_IDLE" share goal
printf '%-46s %7.2f%% %5s%%\n' "starfield running, scope off (design size)" "$stars" 5
printf '%-46s %7.2f%%\n' "bare timer, nothing drawn (reference)" "$bare"
