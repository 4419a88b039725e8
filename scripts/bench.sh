#!/usr/bin/env bash
# Builds the benchmarks optimised (Release, without sanitizers) under build/bench and runs each
# of them. Every benchmark reports its figures as ratios measured side by side in one run, so
# the machine's load cancels out. `bash scripts/bench.sh FILTER` runs only the benchmarks whose
# names match the regular expression FILTER. Then bench/print_peers.py times whole qorvhost print
# processes against Ghostscript and MuPDF on documents it makes (the same FILTER picks its cases).
# With QORV_BENCH_OLD=COMMIT it also builds that commit the same way under build/bench-old and
# times qorvhost's set, export and import of both builds side by side (bench/host_commands.py).
# With QORV_BENCH_CPUS=LIST (a processor list as taskset takes it, such as 2-7) every timed run
# is held to those processors, away from the ones other work is given.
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
pin=()
if [ -n "${QORV_BENCH_CPUS:-}" ]; then
    pin=(taskset -c "$QORV_BENCH_CPUS")
fi
if [ -n "${QORV_BENCH_OLD:-}" ]; then
    old=build/bench-old
    if [ "$(cat "$old/commit" 2>/dev/null)" != "$(git rev-parse "$QORV_BENCH_OLD")" ]; then
        rm -rf "$old"
        mkdir -p "$old/src"
        git archive "$QORV_BENCH_OLD" | tar -x -C "$old/src"
        git rev-parse "$QORV_BENCH_OLD" >"$old/commit"
    fi
    cmake -S "$old/src" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DQORV_SANITIZE=OFF -DQORV_TESTS=OFF -DQORV_BENCH=OFF "${launcher[@]}" >/dev/null
    cmake --build "$old/build" -j "$(nproc)"
    echo "== host commands against $QORV_BENCH_OLD"
    "${pin[@]}" python3 bench/host_commands.py build/bench/bin/qorvhost "$old/build/bin/qorvhost"
fi
filter=()
if (($#)); then
    filter=(--benchmark_filter="$1")
fi
for program in build/bench/bin/bench_*; do
    echo "== $(basename "$program")"
    "${pin[@]}" "$program" "${filter[@]}"
done
echo "== print_peers"
"${pin[@]}" python3 bench/print_peers.py build/bench/bin/qorvhost 5 "${1:-}"
