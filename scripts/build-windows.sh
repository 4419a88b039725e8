#!/usr/bin/env bash
# Cross-builds the deliverables as 64-bit Windows DLLs with mingw-w64 into build/windows/bin
# (warnings are errors, optimised lightly: the build is checked, not timed), with the programs
# that use them under Wine (scripts/wine-check.sh).
#
#   scripts/build-windows.sh [LINUX-BUILD-DIR]     (build/release when not given)
#
# The resource library's resources are the data its Linux build made from its descriptions
# (LINUX-BUILD-DIR/generated/resource_tables), written out as its resource script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
linux=${1:-build/release}
resource_tables=$linux/generated/resource_tables
if [ ! -f "$resource_tables/QK7RESus_resources.inc" ]; then
    echo "build-windows: no $resource_tables/QK7RESus_resources.inc: build $linux first" >&2
    exit 1
fi
out=build/windows
launcher=() cxx=(g++)
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cxx=(ccache g++)
    # The libraries' sources read a precompiled header: the cache takes their objects only
    # when told the header's macros and dates are no reason to compile again.
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros
fi
# The resource-script generators run on this machine: each links a module's resource sources
# (rcgen NAME SOURCE... [-- GENERATED-INCLUDE-DIR FILE-IT-HOLDS]).
mkdir -p "$out/tools"
rcgen() {
    local name=$1 sources=() flags=() depends=()
    shift
    while (($#)) && [ "$1" != -- ]; do
        sources+=("$1")
        shift
    done
    if (($#)); then
        flags=(-I"$2")
        depends=("$3")
    fi
    local tool="$out/tools/${name}_rcgen" newer=0
    for src in windows/rcgen.cpp windows/resource_hash.h "${sources[@]}" "${depends[@]}"; do
        [ "$tool" -nt "$src" ] || newer=1
    done
    ((newer)) || return 0
    "${cxx[@]}" -std=c++20 -O0 -Wall -Wextra -Wno-unused-parameter -Werror -I. \
        -Iplatform/include "${flags[@]}" windows/rcgen.cpp "${sources[@]}" -o "$tool"
}
rcgen status status/stat_resources.cpp status/stat_bitmaps.cpp
rcgen QK7RESus companions/QK7RESus/QK7RESus.cpp -- "$linux/generated" \
    "$resource_tables/QK7RESus_resources.inc"
cmake -S windows -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE= -DQORV_RCGEN_DIR="$PWD/$out/tools" "${launcher[@]}" >/dev/null
cmake --build "$out" -j "${QORV_JOBS:-$(nproc)}"
