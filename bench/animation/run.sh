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
# Environment: BUILD_DIR (default <repo>/build-bench-animation) is where the helper is
# built; ANIMBENCH may name an already built skyvane_animbench instead. The window is
# drawn off screen unless QT_QPA_PLATFORM says otherwise.
set -euo pipefail

FRAMES=${1:-200}
SECONDS_TO_PLAY=${2:-10}
BUDGET=${3:-0}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$REPO/build-bench-animation}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

command -v djpeg >/dev/null || { echo "missing djpeg" >&2; exit 1; }

if [[ -z "${ANIMBENCH:-}" ]]; then
    # Build from a view of the tree that holds only the libraries the helper needs, so
    # work in progress elsewhere cannot stop the benchmark.
    SRC=$BUILD_DIR/source
    mkdir -p "$SRC/src"
    shopt -s nullglob dotglob
    for entry in "$REPO"/*; do
        name=$(basename "$entry")
        [[ $name == src || $name == CMakeLists.txt || $name == build* || $name == .git ]] && continue
        ln -sfn "$entry" "$SRC/$name"
    done
    shopt -u nullglob dotglob
    for area in platform imaging solar; do ln -sfn "$REPO/src/$area" "$SRC/src/$area"; done
    cp "$REPO/CMakeLists.txt" "$SRC/CMakeLists.txt"
    grep -q 'bench/animation' "$SRC/CMakeLists.txt" ||
        echo 'add_subdirectory(bench/animation)' >>"$SRC/CMakeLists.txt"
    cmake -S "$SRC" -B "$BUILD_DIR" -DSKYVANE_BUILD_TESTS=OFF >/dev/null
    cmake --build "$BUILD_DIR" --target skyvane_animbench -j2 >/dev/null
    ANIMBENCH=$BUILD_DIR/bench/animation/skyvane_animbench
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$ANIMBENCH" generate "$WORK" "$FRAMES" 1024
mapfile -t FILES < <(ls "$WORK"/*.jpg)

now() { date +%s.%N; }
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
