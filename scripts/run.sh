#!/usr/bin/env bash
# The main job: builds the system and shows it at work on the default machine root
# ($QORV_MACHINE_ROOT, else ~/.qorv/machine), or on the root given.
# Usage: scripts/run.sh [ROOT]
# It builds build/release as scripts/test.sh does (clang, Release: same compiler and flags, so
# either reuses the other's objects); every option is set here, whichever of the two ran before.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The compiler cache, where the machine has one, as scripts/test.sh uses it (the same options,
# so neither script rebuilds the other's objects).
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/release -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Release -DQORV_WERROR=ON -DQORV_SANITIZE=OFF -DQORV_FUZZ=OFF \
      -DQORV_TESTS=OFF -DQORV_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build/release -j "$(nproc)"
bash scripts/demo.sh build/release/bin/qorvhost "${1:-}"
