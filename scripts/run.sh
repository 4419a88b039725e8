#!/usr/bin/env bash
# The main job: builds the system and shows it at work on a machine root of its own.
# Usage: scripts/run.sh [ROOT]   (default: build/machine)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORV_TESTS=OFF \
      -DQORV_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
root=${1:-build/machine}
host=build/release/bin/qorvhost
bash scripts/demo.sh "$host" "$root"
