#!/usr/bin/env bash
# Builds the benchmarks optimised (Release, without sanitizers) under build/bench and runs each
# of them. Every benchmark reports its figures as ratios measured side by side in one run, so
# the machine's load cancels out. `bash scripts/bench.sh FILTER` runs only the benchmarks whose
# names match the regular expression FILTER.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORV_SANITIZE=OFF \
      -DQORV_TESTS=OFF -DQORV_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build build/bench -j "$(nproc)"
filter=()
if (($#)); then
    filter=(--benchmark_filter="$1")
fi
for program in build/bench/bin/bench_*; do
    echo "== $(basename "$program")"
    "$program" "${filter[@]}"
done
