#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the given number of
# seconds, starting from the committed corpus fuzz/corpus/<target>. Inputs found on the
# way are kept in build-fuzz/corpus/<target>, crashes in build-fuzz/artifacts/<target>.
#
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]     (default 5 s, all targets)
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${1:-5}"
shift || true
BUILD_DIR="${SKYVANE_FUZZ_BUILD_DIR:-build-fuzz}"

LAUNCHER=()
if command -v ccache >/dev/null; then
    LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSKYVANE_FUZZ=ON -DSKYVANE_BUILD_TESTS=OFF "${LAUNCHER[@]}" >/dev/null

if [ "$#" -gt 0 ]; then
    TARGETS=("$@")
else
    mapfile -t TARGETS < <(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${TARGETS[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

FAILED=()
for t in "${TARGETS[@]}"; do
    corpus="$BUILD_DIR/corpus/$t"
    artifacts="$BUILD_DIR/artifacts/$t"
    mkdir -p "$corpus" "$artifacts" "fuzz/corpus/$t"
    args=(-max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1
          -artifact_prefix="$artifacts/")
    if [ -f "fuzz/dict/$t.dict" ]; then
        args+=(-dict="fuzz/dict/$t.dict")
    fi
    echo "== $t: ${SECONDS_EACH}s"
    log="$BUILD_DIR/$t.log"
    if "$BUILD_DIR/fuzz/$t" "${args[@]}" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1; then
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr '\n' ' '
        echo
    else
        echo "FAILED: $t (log: $log, input in $artifacts/)"
        tail -n 40 "$log"
        FAILED+=("$t")
    fi
done

if [ "${#FAILED[@]}" -gt 0 ]; then
    echo "Fuzz targets with findings: ${FAILED[*]}"
    exit 1
fi
echo "All ${#TARGETS[@]} fuzz targets ran ${SECONDS_EACH}s each without a finding."
