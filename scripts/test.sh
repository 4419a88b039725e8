#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs a short fuzz
# pass over every parser of outside input, then every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQORV_SANITIZE=ON -DQORV_WERROR=ON \
      -DQORV_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"

bash scripts/fuzz.sh "${QORV_FUZZ_SECONDS:-10}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that hangs fails after the timeout instead of holding up the run.
ctest --test-dir build/test --output-on-failure -j "$jobs" --no-tests=error \
      --timeout "${QORV_TEST_TIMEOUT:-300}"
