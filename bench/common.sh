# Helpers shared by the benchmark scripts; sourced after `set -euo pipefail`.
#
# The conventions every bench/*/run.sh follows:
#   - it builds what it needs itself, in the build folder $BUILD_DIR (default
#     <repo>/build-bench), configured with -DSKYVANE_BUILD_BENCH=ON; a fresh clone needs
#     nothing else;
#   - its arguments, all optional, are sizes and rounds of its own (see its head);
#   - it prints our figure beside the reference measured in the same run, and the goal.
# bench/run-all.sh runs them all.

BENCH_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$BENCH_REPO/build-bench}
export BUILD_DIR

# Seconds since the epoch, to the nanosecond.
now() { date +%s.%N; }

# Stops with a message when a reference tool is not installed.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
    done
}

# bench_build TARGET...
# Configures $BUILD_DIR with the benchmark option (a new folder without the tests) and
# builds the targets named.
bench_build() {
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
        cmake -S "$BENCH_REPO" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DSKYVANE_BUILD_TESTS=OFF -DSKYVANE_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
    elif ! grep -qs '^SKYVANE_BUILD_BENCH:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
        cmake -S "$BENCH_REPO" -B "$BUILD_DIR" -DSKYVANE_BUILD_BENCH=ON >/dev/null
    fi
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target "$@" >/dev/null
}

# Every descendant of a process, the process first.
process_tree() {
    local pid=$1
    echo "$pid"
    local child
    for child in $(awk -v p="$pid" '{ sub(/^[0-9]+ \(.*\) /, ""); if ($2 == p) print FILENAME }' \
                       /proc/[0-9]*/stat 2>/dev/null | cut -d/ -f3); do
        process_tree "$child"
    done
}

# True while a process runs (a zombie waiting for its parent to collect it has ended).
running() { [[ -r "/proc/$1/stat" && $(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) != Z ]]; }

# Ends a program with SIGTERM; SIGKILL when it is still there after 10 s. Prints "clean"
# or "killed".
end_program() {
    local pid=$1 waited=0
    kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; echo clean; return; }
    while running "$pid"; do
        if ((waited >= 100)); then
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            echo killed
            return
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid" 2>/dev/null || true
    echo clean
}

# The web engine as the program runs it here: no GPU off screen, no sandbox as root (which
# Chromium refuses); Qt Multimedia's device chatter silenced.
web_engine_environment() {
    local flags="${QTWEBENGINE_CHROMIUM_FLAGS:-}"
    if [[ "${QT_QPA_PLATFORM:-}" == offscreen && "$flags" != *--disable-gpu* ]]; then
        flags="$flags --disable-gpu"
    fi
    if [[ $(id -u) == 0 ]]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
        [[ "$flags" == *--no-sandbox* ]] || flags="$flags --no-sandbox"
    fi
    export QTWEBENGINE_CHROMIUM_FLAGS="${flags# }"
    export QT_LOGGING_RULES="${QT_LOGGING_RULES:-qt.multimedia.*=false}"
}
