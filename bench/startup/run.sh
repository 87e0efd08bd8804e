#!/usr/bin/env bash
# Start-up benchmark: Skyvane beside a minimal Qt program with one web view, in one run.
#
#   bench/startup/run.sh [ROUNDS]
#
# The conventions of bench/common.sh hold: the `skyvane` program and the reference
# program are built in BUILD_DIR. Each program runs ROUNDS times (default 3) and the
# medians are printed:
#   - start-up: ms from the program's launch to the main window shown, taken in both programs
#     the same way: from the script's clock reading as it starts the program
#     (SKYVANE_BENCH_START_US) to the first paint of the window or of any widget in it;
#   - loaded: ms from the launch until every web view has loaded its start page;
#   - memory once loaded, summed over the program and all its descendants (the
#     QtWebEngineProcess zygote and renderers): resident (RSS) and proportional (PSS,
#     which counts shared libraries once).
# Goals: start-up at most 1.5x the reference, memory at most 1.25x.
#
# Both programs print "skyvane-bench shown-ms=N loaded-ms=N" once loaded and keep running;
# Skyvane does so under SKYVANE_BENCH_EXIT_AFTER_LOAD=1. Once its memory is read, each is
# ended with SIGTERM (SIGKILL if it has not ended 10 s later, which is reported). Nothing
# here reaches the network: Skyvane gets a temporary application and settings folder
# whose endpoints point at a closed port.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../common.sh
source "$here/../common.sh"
rounds=${1:-3}
page="$root/data/loading.htm"

# Headless when there is no display; the web engine's sandbox cannot run as root.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
web_engine_environment

bench_build skyvane minimal_webview
reference="$BUILD_DIR/bench/startup/minimal_webview"
skyvane="$BUILD_DIR/src/app/skyvane"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "RSS_KB PSS_KB PROCESSES" summed over a process tree.
tree_memory() {
    local rss=0 pss=0 count=0 pid r p
    for pid in $(process_tree "$1"); do
        r=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        p=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
        [[ -n "$r" ]] || continue
        rss=$((rss + r))
        pss=$((pss + ${p:-0}))
        count=$((count + 1))
    done
    # Nothing left to measure: the program ended as soon as it reported.
    [[ $count -gt 0 ]] && echo "$rss $pss $count" || echo "- - -"
}

# Runs a program until it reports; prints "SHOWN_MS LOADED_MS RSS_KB PSS_KB PROCESSES END".
measure() {
    local out="$work/out.$RANDOM" line="" result="" tree="" child
    mkfifo "$out"
    # Both programs count from this reading of the clock (µs), taken as they start.
    SKYVANE_BENCH_START_US=${EPOCHREALTIME/[.,]/} "$@" >"$out" 2>/dev/null &
    local pid=$!
    exec 3<"$out"
    while IFS= read -r -t 150 line <&3; do
        if [[ "$line" =~ skyvane-bench\ shown-ms=(-?[0-9]+)\ loaded-ms=(-?[0-9]+) ]]; then
            result="${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $(tree_memory "$pid")"
            tree=$(process_tree "$pid" | tail -n +2)
            # A program already on its way out gives no true figure.
            sleep 0.3
            kill -0 "$pid" 2>/dev/null || result="${BASH_REMATCH[1]} ${BASH_REMATCH[2]} - - -"
            break
        fi
    done
    local ending
    ending=$(end_program "$pid")
    # The web engine's processes must end with the program.
    sleep 0.5
    for child in $tree; do
        if running "$child"; then
            kill -KILL "$child" 2>/dev/null || true
            [[ "$ending" == clean ]] && ending=leftover
        fi
    done
    exec 3<&-
    rm -f "$out"
    # A program that ended before it could be measured shows no memory.
    [[ -n "$result" ]] && echo "$result $ending" || echo "- - - - - $ending"
}

skyvane_once() {
    local home="$work/home.$RANDOM" config="$work/config.$RANDOM"
    mkdir -p "$home" "$config/Skyvane"
    {
        echo "[Endpoints]"
        for id in vendorServer sohoServer kscVideoServer countdownServer trackingServer \
                  sightingsServer scienceServer heavensAboveServer nasaPortalServer; do
            echo "$id=http://127.0.0.1:9"
        done
    } >"$config/Skyvane/Skyvane.ini"
    SKYVANE_HOME="$home" XDG_CONFIG_HOME="$config" SKYVANE_DATA_DIR="$root/data" \
        SKYVANE_BENCH_EXIT_AFTER_LOAD=1 measure "$skyvane"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0 || v[1] == "-") print "-"; else print v[int((NR + 1) / 2)] }'; }

# Column n of the rounds' results, median.
column() { awk -v c="$2" '$c != "-" { print $c }' "$1" | median; }

ref_results="$work/reference"
sky_results="$work/skyvane"
: >"$ref_results"
: >"$sky_results"
for ((i = 0; i < rounds; i++)); do
    # Alternate, so neither program always runs on a warmer cache.
    measure "$reference" "$page" >>"$ref_results"
    if [[ -n "$skyvane" ]]; then
        skyvane_once >>"$sky_results"
    fi
done

ratio() { [[ "$1" =~ ^[0-9]+$ && "$2" =~ ^[0-9]+$ && "$2" -gt 0 ]] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }' || echo "-"; }
mb() { [[ "$1" =~ ^[0-9]+$ ]] && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }' || echo "-"; }

printf 'Start-up benchmark, median of %d rounds (%s)\n' "$rounds" "${QT_QPA_PLATFORM:-native}"
printf '%-28s %10s %10s %7s %6s\n' "" "Skyvane" "reference" "ratio" "goal"
row() { # label, column, unit converter, goal
    local s r
    s=$(column "$sky_results" "$2")
    r=$(column "$ref_results" "$2")
    printf '%-28s %10s %10s %7s %6s\n' "$1" "$($3 "$s")" "$($3 "$r")" "$(ratio "$s" "$r")" "$4"
}
same() { echo "${1:--}"; }
row "shown (ms from start)" 1 same "1.50"
# Skyvane's splash waits 100 ms on a timer before the main window is built, by design.
less_splash() { [[ "$1" =~ ^[0-9]+$ ]] && echo $(($1 - 100)) || echo "-"; }
printf '%-28s %10s %10s %7s %6s\n' "  without the splash's 100 ms" \
    "$(less_splash "$(column "$sky_results" 1)")" "$(column "$ref_results" 1)" \
    "$(ratio "$(less_splash "$(column "$sky_results" 1)")" "$(column "$ref_results" 1)")" ""
row "all views loaded (ms)" 2 same ""
row "resident, RSS sum (MB)" 3 mb "1.25"
row "proportional, PSS sum (MB)" 4 mb "1.25"
row "processes" 5 same ""
if [[ -n "$skyvane" ]] && ! awk '$3 != "-" { found = 1 } END { exit !found }' "$sky_results"; then
    echo "(Skyvane ended before its memory could be read: it must keep running after it reports)"
fi
for results in "$sky_results" "$ref_results"; do
    name=$([[ "$results" == "$sky_results" ]] && echo Skyvane || echo "the reference")
    killed=$(awk '$6 == "killed"' "$results" | wc -l)
    leftover=$(awk '$6 == "leftover"' "$results" | wc -l)
    if ((killed > 0)); then
        echo "($name did not end on SIGTERM within 10 s in $killed of $rounds rounds: killed)"
    fi
    if ((leftover > 0)); then
        echo "($name left web engine processes behind after SIGTERM in $leftover of $rounds rounds)"
    fi
done
