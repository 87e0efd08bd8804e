# Helpers shared by the benchmark scripts; sourced after `set -euo pipefail`.

# Seconds since the epoch, to the nanosecond.
now() { date +%s.%N; }

# Stops with a message when a reference tool is not installed.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
    done
}

# build_bench_helper REPO BUILD_DIR BENCH_FOLDER TARGET AREA...
# Builds TARGET from a view of the tree that holds only the src/ libraries named, so
# work in progress elsewhere cannot stop the benchmark.
build_bench_helper() {
    local repo=$1 build=$2 bench=$3 target=$4
    shift 4
    local src=$build/source entry name area
    mkdir -p "$src/src"
    shopt -s nullglob dotglob
    for entry in "$repo"/*; do
        name=$(basename "$entry")
        [[ $name == src || $name == CMakeLists.txt || $name == build* || $name == .git ]] && continue
        ln -sfn "$entry" "$src/$name"
    done
    shopt -u nullglob dotglob
    for area in "$@"; do ln -sfn "$repo/src/$area" "$src/src/$area"; done
    cp "$repo/CMakeLists.txt" "$src/CMakeLists.txt"
    grep -qF "$bench" "$src/CMakeLists.txt" ||
        echo "add_subdirectory($bench)" >>"$src/CMakeLists.txt"
    cmake -S "$src" -B "$build" -DSKYVANE_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target "$target" -j2 >/dev/null
}
