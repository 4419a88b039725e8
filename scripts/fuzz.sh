#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds on its seed corpus
# (fuzz/corpus/NAME). Usage: scripts/fuzz.sh [--with-tests] [SECONDS]
# --with-tests also builds the test suites in build/fuzz, on the same sanitized objects, so that
# scripts/test.sh runs them there instead of building the whole system once more. CTest runs
# about ten of a suite's tests in one process there: a sanitized program takes half a second to
# most of a second of processor time to start and to check for leaks at its exit, more than
# most tests take (scripts/test.sh runs every test in a process of its own in build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
if [ "${1:-}" = --with-tests ]; then
    tests=ON
    shift
fi
seconds=${1:-10}
shopt -s nullglob
targets=(fuzz/*.cpp)
if ((${#targets[@]} == 0)); then
    echo "fuzz: no targets"
    exit 0
fi
# Optimised (-O2) with the assertions and the sanitizers kept: several times as many runs a
# second as an unoptimised build, and about 1.4 times as many as -O1 for the targets that load
# and save settings.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQORV_FUZZ=ON \
      "-DCMAKE_C_FLAGS_DEBUG=-g -O2" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O2" \
      -DQORV_TESTS=$tests -DQORV_TESTS_PER_PROCESS=10 -DQORV_BENCH=OFF -DQORV_WERROR=ON \
      "${launcher[@]}" >/dev/null
TIMEFORMAT="fuzz: the build took %0R s, processor %0U s user + %0S s system"
time cmake --build build/fuzz -j "$(nproc)"
# The targets work in a machine root of their own, never in the user's; in memory where the
# system offers it, since several targets rewrite its files on every input. Targets that make
# their own temporary root make it under TMPDIR, so that goes there too (on a disk, every
# rename of a rewritten file waits for the file system: ten times slower on a busy machine).
tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
machine=$(mktemp -d "$tmp/qorv-fuzz-XXXXXX")
trap 'rm -rf "$machine"' EXIT
# A target runs on one processor: as many run at once as there are processors, each in a root
# of its own, so each still has a processor for its whole time.
run_targets() {
    local running=0
    for src in "${targets[@]}"; do
        name=$(basename "$src" .cpp)
        corpus=fuzz/corpus/$name
        work=build/fuzz/corpus-$name
        mkdir -p "$work" "$machine/$name"
        args=("$work")
        [ -d "$corpus" ] && args+=("$corpus")
        # Inputs no longer than the real ones need: a description image is 16 KB, a printer's
        # stored state with its device modes, a page of small images, and the inputs of several
        # files (a batch INI with its settings file, the model files, a server's files) a few KB,
        # every other input far less.
        case $name in
        description) max_len=20000 ;;
        printer_state | draw_page | batch_install | model_files | server_files) max_len=8192 ;;
        *) max_len=4096 ;;
        esac
        if ((running >= $(nproc))); then
            wait -n || true
            running=$((running - 1))
        fi
        echo "fuzz: $name for ${seconds}s"
        rm -f "build/fuzz/$name.status"
        {
            code=0
            QORV_MACHINE_ROOT=$machine/$name TMPDIR=$machine/$name ASAN_OPTIONS=detect_leaks=1 \
                "build/fuzz/bin/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" \
                -print_final_stats=1 "${args[@]}" >"build/fuzz/$name.log" 2>&1 || code=$?
            echo "$code" >"build/fuzz/$name.status"
        } &
        running=$((running + 1))
    done
    wait
}
TIMEFORMAT="fuzz: the pass took %0R s, processor %0U s user + %0S s system"
time run_targets
failed=0
for src in "${targets[@]}"; do
    name=$(basename "$src" .cpp)
    if [ "$(cat "build/fuzz/$name.status" 2>/dev/null)" != 0 ]; then
        tail -n 60 "build/fuzz/$name.log"
        echo "fuzz: $name failed"
        failed=1
        continue
    fi
    # The run's figures: executions, executions a second, coverage (edges) at the end.
    awk -v name="$name" '
        /stat::number_of_executed_units/ { runs = $2 }
        /stat::average_exec_per_sec/ { rate = $2 }
        /DONE/ { for (i = 1; i <= NF; i++) if ($i == "cov:") cov = $(i + 1) }
        END { printf "fuzz: %-16s %9d runs %6d/s  cov %d\n", name, runs, rate, cov }
    ' "build/fuzz/$name.log"
done
exit "$failed"
