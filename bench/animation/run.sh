#!/bin/bash
# Plays a collection of 1024x1024 JPEG frames in the solar viewer for a while and counts
# the frames actually shown (the timer asks for 50 per second), with the GUI thread's
# cost per tick and paint and how long a queued event waits meanwhile. Beside it, in the
# same run: the ticks a bare 20 ms timer gets on this machine just now, the decode rate
# of the same files by djpeg (one process per file, as a command-line decoder runs) and
# by our decoder on one thread.
#
#   bench/animation/run.sh [FRAMES] [SECONDS] [BUDGET_MIB]
#
# The conventions of bench/common.sh hold (BUILD_DIR). The window is drawn off screen
# unless QT_QPA_PLATFORM says otherwise.
set -euo pipefail

FRAMES=${1:-200}
SECONDS_TO_PLAY=${2:-10}
BUDGET=${3:-0}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

require_tools djpeg

bench_build skyvane_animbench
ANIMBENCH=$BUILD_DIR/bench/animation/skyvane_animbench

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$ANIMBENCH" generate "$WORK" "$FRAMES" 1024
mapfile -t FILES < <(ls "$WORK"/*.jpg)

start=$(now)
for f in "${FILES[@]}"; do djpeg -outfile /dev/null "$f"; done
end=$(now)
DJPEG_RATE=$(awk -v n="${#FILES[@]}" -v s="$start" -v e="$end" 'BEGIN { print n / (e - s) }')

OURS=$("$ANIMBENCH" decode "$WORK")
TIMER=$("$ANIMBENCH" timer 5)
PLAY=$("$ANIMBENCH" play "$WORK" "$SECONDS_TO_PLAY" "$BUDGET")

echo "$PLAY" | grep -v '^play result'
echo
printf '%-44s %8s\n' "frames of ${#FILES[@]} x 1024x1024 JPEG" "per second"
printf '%-44s %8.1f\n' "shown by the viewer (timer asks 50, goal 45)" \
    "$(echo "$PLAY" | awk '/^play result/ {print $3}')"
printf '%-44s %8.1f\n' "ticks of a bare 20 ms timer (machine's ceiling)" \
    "$(echo "$TIMER" | awk '{print $2}')"
printf '%-44s %8.1f\n' "decoded by djpeg, one process per file" "$DJPEG_RATE"
printf '%-44s %8.1f\n' "decoded by our decoder, one thread" "$(echo "$OURS" | awk '{print $4}')"
