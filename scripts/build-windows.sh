#!/usr/bin/env bash
# Cross-builds the deliverables as 64-bit Windows DLLs with mingw-w64 into build/windows/bin
# (warnings are errors, optimised lightly: the build is checked, not timed), with the programs
# that use them under Wine (scripts/wine-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
out=build/windows
launcher=() cxx=(g++)
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cxx=(ccache g++)
fi
# The resource-script generators run on this machine: each links a module's resource sources.
mkdir -p "$out/tools"
rcgen() {
    local name=$1
    shift
    local tool="$out/tools/${name}_rcgen" newer=0
    for src in windows/rcgen.cpp windows/resource_hash.h "$@"; do
        [ "$tool" -nt "$src" ] || newer=1
    done
    ((newer)) || return 0
    "${cxx[@]}" -std=c++20 -O0 -Wall -Wextra -Wno-unused-parameter -Werror -I. \
        -Iplatform/include windows/rcgen.cpp "$@" -o "$tool"
}
rcgen status status/stat_resources.cpp status/stat_bitmaps.cpp
cmake -S windows -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE= -DQORV_RCGEN_DIR="$PWD/$out/tools" "${launcher[@]}" >/dev/null
cmake --build "$out" -j "${QORV_JOBS:-$(nproc)}"
