#!/usr/bin/env bash
# Player benchmark: a local 720p HLS stream (H.264 2.5 Mbit/s at 30 frames a second, AAC
# stereo, 2 s segments) played for SECONDS of stream time, by Skyvane's TV tab beside the
# mpv command-line player, in one run:
#
#   bench/player/run.sh [SECONDS] [ROUNDS]
#
#   - Skyvane: the TV tab off screen, software rendering into its picture area (about
#     640 x 360), timed from the channel click (bench_player);
#   - mpv --vo=null: decoding without any picture output;
#   - mpv --vo=x11 on a virtual X server, window of the same size as our picture area:
#     mpv's software output (colour conversion and scaling on the CPU into a window
#     image), the same kind of work as our software render path. (--vo=image writes
#     files, --vo=tct/caca/sixel write terminal text: not the same kind.)
#
# mpv runs with the engine options Skyvane's player sets (no configuration, scripts or
# helper programs, the same cache sizes), so the two start the same way. Figures:
#   CPU: CPU seconds per second of stream played, whole process (Skyvane's also counts
#        its start-up; the click-to-end window is printed beside it);
#   RSS: peak resident memory of the process;
#   first frame: Skyvane from the channel click to the first frame drawn in the visible
#        picture area; mpv from its start to "first video frame after restart shown"
#        (its own clock, --msg-time).
# Goals: CPU at most 1.25 x mpv's with the x11 output, first frame at most 1.2 x mpv's.
# With ROUNDS > 1 (default 1) each figure is the median over the rounds.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/common.sh"
require_tools ffmpeg mpv python3 Xvfb cmake

seconds=${1:-30}
rounds=${2:-1}
work="$BUILD_DIR/bench-player"
mkdir -p "$work"

echo "building the bench program..."
bench_build bench_player
helper="$BUILD_DIR/bench/player/bench_player"

media="$work/hls720-$((seconds + 10))s"
if [[ ! -f "$media/index.m3u8" ]]; then
    echo "making $((seconds + 10)) s of 720p HLS (once)..."
    mkdir -p "$media.tmp"
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$((seconds + 10))" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$((seconds + 10))" \
        -c:v libx264 -preset veryfast -b:v 2500k -maxrate 3000k -bufsize 6000k \
        -pix_fmt yuv420p -g 60 -keyint_min 60 -sc_threshold 0 \
        -c:a aac -b:a 128k -ac 2 -shortest \
        -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod \
        -hls_segment_filename "$media.tmp/seg%03d.ts" "$media.tmp/index.m3u8"
    rm -rf "$media"
    mv "$media.tmp" "$media"
fi

# The stream's server, and a virtual X server for mpv's window.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$media" "$port" >/dev/null 2>&1 &
server=$!
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
cleanup() {
    kill "$server" "$xvfb" 2>/dev/null || true
    wait "$server" "$xvfb" 2>/dev/null || true
    rm -f "$fifo"
}
trap cleanup EXIT
read -r -t 60 display <"$fifo"
url="http://127.0.0.1:$port/index.m3u8"
for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('$url')" 2>/dev/null && break
    sleep 0.1
done

# measure OUT CMD...: runs CMD with its output in OUT and prints
# "<cpu seconds> <peak rss kB>" of that process alone.
measure() {
    python3 - "$@" <<'PY'
import os, subprocess, sys
out = open(sys.argv[1], "w")
p = subprocess.Popen(sys.argv[2:], stdout=out, stderr=subprocess.STDOUT)
_, status, usage = os.wait4(p.pid, 0)
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit("failed: " + " ".join(sys.argv[2:]))
print("%.3f %d" % (usage.ru_utime + usage.ru_stime, usage.ru_maxrss))
PY
}

mpv_options=(--no-config --load-scripts=no --ytdl=no --osc=no --load-stats-overlay=no
    --load-osd-console=no --load-auto-profiles=no --hwdec=no --ao=pulse,alsa
    --audio-fallback-to-null=yes
    --demuxer-max-bytes=64MiB --demuxer-max-back-bytes=16MiB --volume=50
    --end="$seconds" --msg-level=all=warn,cplayer=v --msg-time --term-osd=no --term-status-msg=)

first_frame_of_mpv() {
    sed -n 's/^\[ *\([0-9.]*\)\] \[cplayer\] first video frame after restart shown.*/\1/p' "$1" |
        head -1 | awk '{ printf "%d", $1 * 1000 }'
}

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A cpu rss first window
area=""
for round in $(seq "$rounds"); do
    echo "round $round of $rounds: Skyvane..."
    log="$work/skyvane.log"
    read -r c r < <(export QT_QPA_PLATFORM=offscreen; measure "$log" "$helper" "$url" "$seconds")
    line=$(grep '^skyvane-player ' "$log")
    area=$(sed 's/.* area=\([0-9x]*\).*/\1/' <<<"$line")
    cpu[skyvane]+="$c "
    rss[skyvane]+="$r "
    first[skyvane]+="$(sed 's/.*first-frame-ms=\([0-9]*\).*/\1/' <<<"$line") "
    window[skyvane]+="$(awk -v s="$seconds" '{ for (i = 1; i <= NF; ++i) if ($i ~ /^cpu-ms=/) { sub("cpu-ms=", "", $i); printf "%.3f", $i / 1000 } }' <<<"$line") "

    echo "round $round of $rounds: mpv --vo=null..."
    read -r c r < <(measure "$work/mpv-null.log" mpv "${mpv_options[@]}" --vo=null "$url")
    cpu[null]+="$c "
    rss[null]+="$r "
    first[null]+="$(first_frame_of_mpv "$work/mpv-null.log") "

    echo "round $round of $rounds: mpv --vo=x11 ($area)..."
    read -r c r < <(export DISPLAY=":$display"; measure "$work/mpv-x11.log" mpv \
        "${mpv_options[@]}" --vo=x11 --geometry="$area" "$url")
    cpu[x11]+="$c "
    rss[x11]+="$r "
    first[x11]+="$(first_frame_of_mpv "$work/mpv-x11.log") "
done

per_second() { awk -v c="$1" -v s="$seconds" 'BEGIN { printf "%.3f", c / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "720p HLS over loopback, $seconds s of stream, median of $rounds round(s); picture area $area"
printf "%-34s %14s %14s %16s\n" "" "CPU s per s" "peak RSS MiB" "first frame ms"
for who in skyvane null x11; do
    case $who in
    skyvane) name="Skyvane TV tab (offscreen, sw)" ;;
    null) name="mpv --vo=null" ;;
    x11) name="mpv --vo=x11 (software scaling)" ;;
    esac
    c=$(median <<<"${cpu[$who]}")
    r=$(median <<<"${rss[$who]}")
    f=$(median <<<"${first[$who]}")
    printf "%-34s %14s %14s %16s\n" "$name" "$(per_second "$c")" "$((r / 1024))" "$f"
done
if ((rounds > 1)); then
    for who in skyvane null x11; do
        echo "  $who rounds: CPU s ${cpu[$who]}| first frame ms ${first[$who]}"
    done
fi
sw_window=$(median <<<"${window[skyvane]}")
echo "Skyvane, click to end only:        $(per_second "$sw_window") CPU s per s"
cpu_ratio=$(ratio "$(median <<<"${cpu[skyvane]}")" "$(median <<<"${cpu[x11]}")")
ff_ratio=$(ratio "$(median <<<"${first[skyvane]}")" "$(median <<<"${first[x11]}")")
ff_null_ratio=$(ratio "$(median <<<"${first[skyvane]}")" "$(median <<<"${first[null]}")")
echo "CPU: ${cpu_ratio} x mpv --vo=x11 (goal <= 1.25)"
echo "first frame: ${ff_ratio} x mpv --vo=x11, ${ff_null_ratio} x mpv --vo=null (goal <= 1.2)"
