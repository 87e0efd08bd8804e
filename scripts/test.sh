#!/usr/bin/env bash
# Sets up, checks the formatting, builds (warnings as errors) and runs every test headless
# through CTest.
#
#   scripts/test.sh --sanitize
#
# builds the same with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# and runs every test there; a fault in our code fails its test. Faults inside third-party
# libraries are suppressed in tests/sanitize/ (one reason per line).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--sanitize" ]; then
    export SKYVANE_BUILD_DIR="${SKYVANE_SANITIZE_BUILD_DIR:-build-sanitize}"
    scripts/setup.sh -DSKYVANE_WERROR=ON -DSKYVANE_BUILD_TESTS=ON -DSKYVANE_SANITIZE=ON
    SUPP="$(pwd)/tests/sanitize"
    # fast_unwind_on_malloc=0: Debian's libraries have no frame pointers; full stacks let
    # the suppressions see which library a leak comes from.
    # new_delete_type_mismatch=0: Chromium inside Qt WebEngine deletes objects through a
    # base of another size; the check cannot be suppressed for one library only.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0:new_delete_type_mismatch=0"
    export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp"
    # Mesa's llvmpipe registers its JIT code's unwind tables while holding the unwinder's
    # lock and then allocates; the sanitizer's full unwind on that allocation waits for the
    # same lock for ever. softpipe draws without a JIT.
    export GALLIUM_DRIVER=softpipe
    TIMEOUT=1200
else
    export SKYVANE_BUILD_DIR="${SKYVANE_BUILD_DIR:-build}"
    # The benchmarks are built too, so they cannot fall behind the code they measure.
    scripts/setup.sh -DSKYVANE_WERROR=ON -DSKYVANE_BUILD_TESTS=ON -DSKYVANE_BUILD_BENCH=ON

    # Every C++ file under src/, tests/, bench/ and fuzz/ as .clang-format says; a
    # checkout without git (an unpacked archive) checks every such file there is.
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
            'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h'
    else
        find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0
    fi | xargs -0 -r clang-format --dry-run --Werror
    TIMEOUT=600
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$SKYVANE_BUILD_DIR" --output-on-failure -j2 --timeout "$TIMEOUT"
