#!/usr/bin/env bash
# Builds and tests the system in two configurations, each running every test suite:
#   build/release  clang, Release, no sanitizers (and the benchmarks, built only here); the
#                  folder scripts/run.sh builds, whose objects it reuses
#   build/fuzz     clang, -O2 with assertions, AddressSanitizer and UndefinedBehaviorSanitizer,
#                  and the libFuzzer targets, each run for a few seconds (scripts/fuzz.sh); the
#                  tests about ten a process, those of the reference-render comparisons alone;
#                  the sheets' tables run in build/release only (QORV_TESTS_UNSANITIZED)
#   build/windows  the deliverables as Windows DLLs (mingw-w64), checked under Wine against
#                  build/release (scripts/build-windows.sh, scripts/wine-check.sh)
#   build/gcc      configured only, with GCC and the default options of a first build: every
#                  source that the Windows build (GCC as well) does not compile is compiled for
#                  its syntax alone (scripts/syntax_check.py), so a warning that only GCC gives
#                  fails the run without a second full build
# Every test runs alone in one build and beside others in the other: a test that only passes
# after another, or that leaves state that breaks a later one, fails in one of the two.
# Warnings are errors in every build. Every option the script relies on is set here, so a
# folder configured before by scripts/run.sh or by hand is brought back to it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# The compiler cache, where the machine has one, as scripts/run.sh and scripts/fuzz.sh use it.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# build DIR C-COMPILER C++-COMPILER CMAKE-OPTIONS...
build() {
    local dir=$1 cc=$2 cxx=$3
    shift 3
    echo "test: building $dir"
    cmake -S . -B "$dir" -G Ninja "-DCMAKE_C_COMPILER=$cc" "-DCMAKE_CXX_COMPILER=$cxx" \
        -DQORV_WERROR=ON -DQORV_FUZZ=OFF -DQORV_TESTS=ON "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# run_tests DIR SECONDS: a test that hangs fails after SECONDS instead of holding up the run
# (a comparison with reference renders takes minutes under the sanitizers on a busy machine; a
# process of ten sheet tests there up to a quarter of an hour).
# The tests write thousands of settings files, each flushed to disk before it replaces the old
# one; eatmydata turns the flushes into no-ops for the run, which changes nothing a test can see.
run_tests() {
    echo "test: testing $1"
    eatmydata ctest --test-dir "$1" --output-on-failure -j "$jobs" --no-tests=error \
          --timeout "${QORV_TEST_TIMEOUT:-$2}"
}

# step NAME COMMAND...: runs one step of the run and prints its wall time and the processor
# time (user + system) it and its children took, the figure to compare between runs on a busy
# machine.
step() {
    local name=$1 TIMEFORMAT
    shift
    TIMEFORMAT="test: $name took %0R s, processor %0U s user + %0S s system"
    time "$@"
}

# gcc_check DIR: configures DIR with GCC (Debug: the code under assertions is read too) and
# checks the syntax of every source build/windows did not compile, with the folder's flags. The
# resource library's tables are made first (a generator script, no compiling); its data, written
# by a program of the build, is not.
gcc_check() {
    echo "test: checking $1 with GCC"
    cmake -S . -B "$1" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_BUILD_TYPE=Debug -DQORV_WERROR=ON -DQORV_SANITIZE=OFF -DQORV_FUZZ=OFF \
        -DQORV_TESTS=ON -DQORV_BENCH=ON >/dev/null
    local tables=generated/resource_tables
    cmake --build "$1" --target "$tables/value_symbols.inc" "$tables/key_symbols.inc" \
        "$tables/group_members.inc" >/dev/null
    python3 scripts/syntax_check.py --compiled-in build/windows "$1" "$jobs"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

step "the release build" build build/release clang clang++ -DCMAKE_BUILD_TYPE=Release \
    -DQORV_SANITIZE=OFF -DQORV_BENCH=ON -DQORV_TESTS_PER_PROCESS=1
step "the release tests" run_tests build/release 900
step "the Windows build" bash scripts/build-windows.sh
step "the Wine check" bash scripts/wine-check.sh build/release
step "the GCC syntax check" gcc_check build/gcc
step "the fuzz build and pass" bash scripts/fuzz.sh --with-tests "${QORV_FUZZ_SECONDS:-10}"
step "the sanitizer tests" run_tests build/fuzz 1800
