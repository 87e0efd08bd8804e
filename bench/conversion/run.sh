#!/bin/bash
# GIF -> JPEG (quality 80) conversion rate on 1024x1024 solar-like GIFs, measured in
# one run beside ImageMagick's convert and the floor of giflib decoding + libjpeg-turbo
# encoding. Each figure is the best of several rounds.
#
#   bench/conversion/run.sh [COUNT] [ROUNDS]
#
# The conventions of bench/common.sh hold (BUILD_DIR).
set -euo pipefail

COUNT=${1:-20}
ROUNDS=${2:-3}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"

require_tools convert gif2rgb cjpeg

bench_build skyvane_convbench
CONVBENCH=$BUILD_DIR/bench/conversion/skyvane_convbench

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
GIFS=$WORK/gif
"$CONVBENCH" generate "$GIFS" "$COUNT" 1024
mapfile -t FILES < <(ls "$GIFS"/*.gif)

# Seconds for one round of a shell-driven conversion over every file.
time_tool() {
    local kind=$1 out=$WORK/out-$1 start end f
    rm -rf "$out"
    mkdir -p "$out"
    start=$(now)
    for f in "${FILES[@]}"; do
        local jpg=$out/$(basename "${f%.gif}").jpg
        case $kind in
        convert) convert "$f" -quality 80 "$jpg" ;;
        tools) { printf 'P6\n1024 1024\n255\n'; gif2rgb -1 "$f"; } | cjpeg -quality 80 >"$jpg" ;;
        esac
    done
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# Seconds for one round of an in-process mode of the helper.
time_helper() {
    rm -rf "$WORK/out-$1"
    "$CONVBENCH" "$1" "$GIFS" "$WORK/out-$1" | awk '{print $3}'
}

best() { sort -g | head -n1; }

declare -A SECONDS_FOR
for kind in ours qt floor; do
    SECONDS_FOR[$kind]=$(for ((r = 0; r < ROUNDS; r++)); do time_helper "$kind"; done | best)
done
for kind in convert tools; do
    SECONDS_FOR[$kind]=$(for ((r = 0; r < ROUNDS; r++)); do time_tool "$kind"; done | best)
done

rate() { awk -v n="$COUNT" -v s="${SECONDS_FOR[$1]}" 'BEGIN { print n / s }'; }
ratio() { awk -v a="${SECONDS_FOR[$1]}" -v b="${SECONDS_FOR[$2]}" 'BEGIN { print a / b }'; }

printf '%d GIFs of 1024x1024, best of %d rounds, images per second:\n' "$COUNT" "$ROUNDS"
printf '  %-52s %8.1f\n' \
    "ours: ConvertGifToJpeg (own GIF reader, TurboJPEG)" "$(rate ours)" \
    "Qt's GIF reader -> CreateFromPicture -> WriteJpegFile" "$(rate qt)" \
    "ImageMagick: convert in.gif -quality 80 out.jpg" "$(rate convert)" \
    "floor, in process: giflib DGifSlurp + libjpeg q80" "$(rate floor)" \
    "floor, tools: gif2rgb -1 | cjpeg -quality 80" "$(rate tools)"
printf 'ours vs ImageMagick: %.1fx its rate (goal >= 3x)\n' "$(ratio convert ours)"
printf 'ours vs in-process floor: %.2fx its time (goal <= 1.25x)\n' "$(ratio ours floor)"
printf 'ours vs tools floor: %.2fx its time\n' "$(ratio ours tools)"
