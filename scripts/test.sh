#!/usr/bin/env bash
# Sets up, builds (warnings as errors) and runs every test headless through CTest.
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
    TIMEOUT=1200
else
    export SKYVANE_BUILD_DIR="${SKYVANE_BUILD_DIR:-build}"
    scripts/setup.sh -DSKYVANE_WERROR=ON -DSKYVANE_BUILD_TESTS=ON
    TIMEOUT=600
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$SKYVANE_BUILD_DIR" --output-on-failure -j2 --timeout "$TIMEOUT"
