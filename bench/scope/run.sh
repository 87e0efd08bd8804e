#!/bin/bash
# The main window's 25 ms screen tick: CPU time of one tick (starfield frame, small scope
# and meter; and with the large scope window open 1920 pixels wide), at the design size
# and maximised, median over TICKS ticks, beside the 25 ms period and the goals (1 ms, and
# 2 ms with the large scope). Then the CPU share of one core with the starfield running on
# its timer, beside a bare 25 ms timer in the same run; and the same share for the real
# program left idle on its TV tab for SECONDS, all its processes together (the web
# engine's too), beside the same program with "ShowStarField" off (goal 5 %). The program
# runs off screen and, where Xvfb is installed, once more on an X server of its own: there
# each frame goes through the window's (software) OpenGL composition.
#
#   bench/scope/run.sh [TICKS] [SECONDS]
#
# The conventions of bench/common.sh hold (BUILD_DIR); SCOPEBENCH and SKYVANE may name an
# already built skyvane_scopebench and skyvane instead. Drawn off screen unless
# QT_QPA_PLATFORM says otherwise. The program gets a temporary application and settings
# folder whose endpoints point at a closed port, so nothing reaches the network; it is
# ended with SIGTERM.
set -euo pipefail

TICKS=${1:-2000}
SECONDS_IDLE=${2:-20}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common.sh
source "$HERE/../common.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

targets=()
[[ -n "${SCOPEBENCH:-}" ]] || targets+=(skyvane_scopebench)
[[ -n "${SKYVANE:-}" ]] || targets+=(skyvane)
((${#targets[@]} == 0)) || bench_build "${targets[@]}"
SCOPEBENCH=${SCOPEBENCH:-$BUILD_DIR/bench/scope/skyvane_scopebench}
SKYVANE=${SKYVANE:-$BUILD_DIR/src/app/skyvane}

TICK=$("$SCOPEBENCH" tick "$TICKS" 2>/dev/null)
IDLE=$("$SCOPEBENCH" idle "$SECONDS_IDLE" 2>/dev/null)

web_engine_environment

work=$(mktemp -d)
program=""
xvfb=""
cleanup() {
    if [[ -n "$program" ]]; then
        for pid in $(process_tree "$program"); do kill -KILL "$pid" 2>/dev/null || true; done
    fi
    if [[ -n "$xvfb" ]]; then
        kill -TERM "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# User plus system CPU time, in clock ticks, summed over a process and its descendants.
tree_cpu_ticks() {
    local total=0 pid t
    for pid in $(process_tree "$1"); do
        t=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{ print $12 + $13 }' || true)
        total=$((total + ${t:-0}))
    done
    echo "$total"
}
own_cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# program_idle SHOWSTARFIELD(1|0) [PLATFORM DISPLAY]: starts the program, waits until its
# views have loaded and 3 s more, then measures SECONDS_IDLE. Prints "TREE_% MAIN_%
# PROCESSES END", or "- - - END" when it did not come up.
program_idle() {
    local run="$1.${2:-default}"
    local home="$work/home.$run" config="$work/config.$run" out="$work/out.$run" waited=0
    mkdir -p "$home" "$config/Skyvane"
    {
        echo "[Data]"
        echo "AutoTV=0"
        echo "AutoUpdate=0"
        echo "ShowStarField=$1"
        echo "[Endpoints]"
        for id in vendorServer sohoServer kscVideoServer countdownServer trackingServer \
                  sightingsServer scienceServer heavensAboveServer nasaPortalServer; do
            echo "$id=http://127.0.0.1:9"
        done
    } >"$config/Skyvane/Skyvane.ini"
    QT_QPA_PLATFORM=${2:-$QT_QPA_PLATFORM} DISPLAY=${3:-${DISPLAY:-}} \
        SKYVANE_HOME="$home" XDG_CONFIG_HOME="$config" SKYVANE_DATA_DIR="$BENCH_REPO/data" \
        SKYVANE_BENCH_EXIT_AFTER_LOAD=1 "$SKYVANE" >"$out" 2>/dev/null &
    program=$!
    until grep -qs skyvane-bench "$out"; do
        if ! running "$program" || ((waited >= 1500)); then
            echo "- - - $(end_program "$program")"
            program=""
            return
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    sleep 3
    local hz t0 t1 c0 c1 m0 m1 count
    hz=$(getconf CLK_TCK)
    t0=$(now)
    c0=$(tree_cpu_ticks "$program")
    m0=$(own_cpu_ticks "$program")
    sleep "$SECONDS_IDLE"
    t1=$(now)
    c1=$(tree_cpu_ticks "$program")
    m1=$(own_cpu_ticks "$program")
    count=$(process_tree "$program" | wc -l)
    local tree
    tree=$(process_tree "$program" | tail -n +2)
    local ending
    ending=$(end_program "$program")
    wait "$program" 2>/dev/null || true
    # The web engine's processes must end with the program.
    sleep 0.5
    for pid in $tree; do
        if running "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
            [[ "$ending" == clean ]] && ending=leftover
        fi
    done
    program=""
    awk -v c="$((c1 - c0))" -v m="$((m1 - m0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        -v n="$count" -v e="$ending" \
        'BEGIN { s = t1 - t0; printf "%.2f %.2f %d %s\n", 100 * c / hz / s, 100 * m / hz / s, n, e }'
}

# An X server of our own, on a free display; sets xvfb and prints the display.
start_xvfb() {
    local number="$work/xvfb.display" waited=0
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number" 2>/dev/null &
    xvfb=$!
    until [[ -s "$number" ]]; do
        ((waited < 100)) && running "$xvfb" || return 1
        sleep 0.1
        waited=$((waited + 1))
    done
    echo ":$(head -n 1 "$number")"
}

# Not in a subshell: the clean-up must see the program.
program_idle 1 >"$work/stars"
program_idle 0 >"$work/black"
if [[ "$QT_QPA_PLATFORM" == offscreen ]] && command -v Xvfb >/dev/null &&
    start_xvfb >"$work/display"; then
    program_idle 1 xcb "$(cat "$work/display")" >"$work/stars.x"
    program_idle 0 xcb "$(cat "$work/display")" >"$work/black.x"
    kill -TERM "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
fi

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

echo
printf 'The program idle on its TV tab for %d s, CPU of one core\n' "$SECONDS_IDLE"
printf '%-46s %8s %8s %6s %6s\n' "" "all" "main" procs goal
program_row() {
    local label=$1 goal=$2 tree main count ending
    read -r tree main count ending <<<"$3"
    [[ -z "$goal" ]] || goal="$goal%"
    printf '%-46s %7s%% %7s%% %6s %6s\n' "$label" "$tree" "$main" "$count" "$goal"
    [[ "$ending" == clean ]] || echo "  (the program ended $ending)"
}
program_row "starfield running ($QT_QPA_PLATFORM)" 5 "$(cat "$work/stars")"
program_row "\"ShowStarField\" off, nothing drawn (reference)" "" "$(cat "$work/black")"
if [[ -s "$work/stars.x" ]]; then
    program_row "starfield running (Xvfb, software OpenGL)" 5 "$(cat "$work/stars.x")"
    program_row "\"ShowStarField\" off (reference)" "" "$(cat "$work/black.x")"
else
    echo "(no run on Xvfb: it is not installed or did not start, or QT_QPA_PLATFORM is set)"
fi
