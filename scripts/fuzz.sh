#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds on its seed corpus
# (fuzz/corpus/NAME). Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shopt -s nullglob
targets=(fuzz/*.cpp)
if ((${#targets[@]} == 0)); then
    echo "fuzz: no targets"
    exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQORV_FUZZ=ON \
      -DQORV_TESTS=OFF -DQORV_BENCH=OFF -DQORV_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"
# The targets work in a machine root of their own, never in the user's.
machine=$(mktemp -d "${TMPDIR:-/tmp}/qorv-fuzz-XXXXXX")
trap 'rm -rf "$machine"' EXIT
for src in "${targets[@]}"; do
    name=$(basename "$src" .cpp)
    corpus=fuzz/corpus/$name
    work=build/fuzz/corpus-$name
    mkdir -p "$work"
    args=("$work")
    [ -d "$corpus" ] && args+=("$corpus")
    echo "fuzz: $name for ${seconds}s"
    QORV_MACHINE_ROOT=$machine ASAN_OPTIONS=detect_leaks=1 "build/fuzz/bin/fuzz_$name" \
        -max_total_time="$seconds" -print_final_stats=0 "${args[@]}" >"build/fuzz/$name.log" 2>&1 ||
        { tail -n 60 "build/fuzz/$name.log"; echo "fuzz: $name failed"; exit 1; }
done
